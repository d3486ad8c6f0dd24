/*
 * Builds a row's menu by opening the shared track menu for that track, copying its entries and
 * adding the page's own behind a separator.
 */
#include "velmo/detail/playlist_track_menu_model.h"

namespace velmo {

PlaylistTrackMenuModel::PlaylistTrackMenuModel(const ContextMenuServices &services, QObject *parent)
    : ContextMenuModel(parent), m_shared(services)
{ }

void PlaylistTrackMenuModel::setSend(TrackMenuModel::Send send)
{
    m_shared.setSend(std::move(send));
}

void PlaylistTrackMenuModel::open(const MacTrack &track, QList<ContextMenuEntry> own)
{
    // The detail pages' menus act on the one track.
    m_shared.open(track, {});
    // Read after open(), so that the entries belong to this track and not to the one before.
    QList<ContextMenuEntry> entries = m_shared.entries();
    if (!own.isEmpty()) {
        entries << ContextMenuEntry::separator();
        entries << std::move(own);
    }
    setEntries(tidied(std::move(entries)));
}

} // namespace velmo
