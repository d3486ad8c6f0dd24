#pragma once

#include "velmo_mac_direct/library/mac_artist_summary.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace velmo {

class MacLibrary;

// The library's artist summaries as the album inspector asks them: each
// name worked out once per change of the library's tracks, and kept across
// the companions made in between.
class ArtistSummaryCache : public QObject {
    Q_OBJECT

public:
    explicit ArtistSummaryCache(MacLibrary &library, QObject *parent = nullptr);

    std::optional<MacArtistSummary> summary(const QString &name);

private:
    MacLibrary &m_library;
    QHash<QString, std::optional<MacArtistSummary>> m_summaries;
};

} // namespace velmo
