#pragma once

namespace velmo {

class MusicLibrary;

// AI mixes, radio, the librarian and credits over the shared library model.
// Until they exist the service stays idle.
class AIService {
public:
    explicit AIService(MusicLibrary &library) : m_library(library) { }
    virtual ~AIService() = default;

    MusicLibrary &library() const { return m_library; }

private:
    MusicLibrary &m_library;
};

} // namespace velmo
