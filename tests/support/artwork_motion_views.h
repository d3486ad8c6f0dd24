#pragma once

#include "tests/support/view_catalogue.h"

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

} // namespace velmo::test
