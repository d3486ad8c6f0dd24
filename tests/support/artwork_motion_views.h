#pragma once

#include "tests/support/view_catalogue.h"

#include <optional>

class QQmlEngine;

namespace velmo {
class ArtworkMotionPreparation;
class ArtworkMotionStore;
class ArtworkMotionViewServices;
class MacArtworkImageCache;
} // namespace velmo

namespace velmo::test {

// The now-playing window playing the library's first album, its "More" menu
// open on the cover's animation items: a saved animation, and the message
// of a failed attempt to replace it.
ViewEntry nowPlayingMotionMenu(const char *name);
// The "Describe animation" sheet for the playing cover, a description typed.
ViewEntry artworkMotionDescribe(const char *name);
// The main window on a playlist page with the generated-cover dialog open:
// "Sketch" chosen and a picture from the fake Gemini shown.
ViewEntry generateCover(const char *name);
// The now-playing window playing the first album, whose cover moves by a
// saved `objects` recipe, drawn at 2 s.
ViewEntry nowPlayingAnimated(const char *name);
// A cover under each texture effect, drawn at 1.5 s.
ViewEntry artworkMotionEffects(const char *name);

// The animated artworks' services given to `engine`, going with `owner`:
// the store in the temporary home, a preparation whose plans fail at once
// (leaving an error per key it prepared) and the covers of `cache`.
struct MotionViews {
    ArtworkMotionStore *store = nullptr;
    ArtworkMotionPreparation *preparation = nullptr;
    ArtworkMotionViewServices *views = nullptr;
};
MotionViews provideMotionViews(
    QQmlEngine &engine, MacArtworkImageCache &cache, QObject &owner, std::optional<double> fixedTime = std::nullopt);

} // namespace velmo::test
