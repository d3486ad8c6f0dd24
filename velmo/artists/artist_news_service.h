#pragma once

#include <qcoro/qcorotask.h>

namespace velmo {

class AIService;
class MusicLibrary;

// The news feed of the library's artists. Until it exists there is no feed
// and a refresh has nothing to fetch.
class ArtistNewsService {
public:
    ArtistNewsService(MusicLibrary &library, AIService &ai) : m_library(library), m_ai(ai) { }
    virtual ~ArtistNewsService() = default;

    // Fetches the feed when the cache says it is due.
    virtual QCoro::Task<> refresh() { co_return; }

protected:
    MusicLibrary &m_library;
    AIService &m_ai;
};

} // namespace velmo
