/*
 * Builds a menu of at most one entry for an artist and reports whether there is anything to show.
 */
#include "velmo/browse/artist_menu_model.h"

#include "velmo/artists/artist_link_matching.h"

namespace velmo {

bool ArtistMenuModel::open(const MacArtistSummary &artist)
{
    QList<ContextMenuEntry> entries;
    if (m_actions && m_actions->openAppleMusicArtist) {
        const std::optional<QString> album
            = artist.albums.isEmpty() ? std::nullopt : std::optional(artist.albums.first().title);
        ContextMenuEntry link = ContextMenuEntry::action(QStringLiteral("appleMusicArtist"), kAppleMusicArtistLinkText,
            kAppleMusicArtistLinkSymbol,
            [open = m_actions->openAppleMusicArtist, name = artist.name, album] { open(name, album, std::nullopt); });
        // A placeholder name leaves the entry visible but disabled, so the menu still opens.
        link.enabled = !ArtistLinkMatching::isPlaceholderName(artist.name);
        entries << link;
    }
    // Set even when empty, which removes the previous artist's entry.
    setEntries(entries);
    return !entries.isEmpty();
}

} // namespace velmo
