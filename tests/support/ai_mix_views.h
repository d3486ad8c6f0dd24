#pragma once

#include "tests/support/view_catalogue.h"
#include "velmo/ai/ai_service.h"

#include <optional>

namespace velmo {
class MacAIMixesViewModel;
class MacArtworkImageCache;
class MusicLibrary;
} // namespace velmo

namespace velmo::test {

class AIRadioWorld;

// The AI mixes screen's model over an AI hub world, its operations the
// world's AI service unless given.
MacAIMixesViewModel *makeAIMixesModel(AIRadioWorld &world, MacArtworkImageCache &artworkCache, QObject &owner,
    std::optional<AIService::Curation> curation = std::nullopt);
// A finished mix of the library's first `count` tracks, some with reasons.
AIService::Curation libraryCuration(const MusicLibrary &library, qsizetype count);

// The AI mixes screen over the fixture library: the composer with a saved
// mix, a finished mix as the mix request sheet shows it, and behind the
// gate with Online Features off.
ViewEntry aiMixes(const char *name);
ViewEntry aiMixesResult(const char *name);
ViewEntry aiMixesGate(const char *name);

} // namespace velmo::test
