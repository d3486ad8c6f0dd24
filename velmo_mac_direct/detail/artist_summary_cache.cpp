/*
 * Remembers the library's answer per artist name until the tracks change, when all answers are
 * dropped together.
 */
#include "velmo_mac_direct/detail/artist_summary_cache.h"

#include "velmo_mac_direct/library/mac_library.h"

namespace velmo {

ArtistSummaryCache::ArtistSummaryCache(MacLibrary &library, QObject *parent) : QObject(parent), m_library(library)
{
    connect(&library, &MacLibrary::tracksChanged, this, [this] { m_summaries.clear(); });
}

std::optional<MacArtistSummary> ArtistSummaryCache::summary(const QString &name)
{
    const auto known = m_summaries.constFind(name);
    // A stored empty optional counts as known too, so a name without a summary is not looked up
    // again.
    if (known != m_summaries.cend())
        return *known;
    std::optional<MacArtistSummary> summary = m_library.artistSummary(name);
    m_summaries.insert(name, summary);
    return summary;
}

} // namespace velmo
