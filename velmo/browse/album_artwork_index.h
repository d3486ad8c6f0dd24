#pragma once

#include "velmo/library/artwork_data.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velmo {

class MacLibrary;
struct MacTrack;

// A track's cover for a list row: its own, else its album's, found through
// an index of the albums' covers by album key that is built once per change
// of the library's tracks (the library's own lookup walks every album).
class AlbumArtworkIndex {
public:
    explicit AlbumArtworkIndex(MacLibrary &library) : m_library(library) { }

    std::optional<ArtworkData> artwork(const MacTrack &track);
    // How often the index was built, for tests.
    int builds() const { return m_builds; }

private:
    MacLibrary &m_library;
    std::optional<quint64> m_revision;
    QHash<QString, ArtworkData> m_byAlbumKey;
    int m_builds = 0;
};

} // namespace velmo
