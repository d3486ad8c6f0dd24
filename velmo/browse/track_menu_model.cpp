/*
 * Builds the context menu of one track as a fresh list of entries each time it opens. Both ways of
 * opening end in setEntries: one is given the track and the selection, the other finds the track
 * by id and asks the callback for the selection. The actions keep their own copy of the track but
 * only refer to the library and the player, so those two must outlive the entries.
 */
#include "velmo/browse/track_menu_model.h"

#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

namespace velmo {

namespace {

// The track menu's items have no icons.
ContextMenuEntry action(QString id, QString text, std::function<void()> run)
{
    return ContextMenuEntry::action(std::move(id), std::move(text), {}, std::move(run));
}

} // namespace

// The services are held by reference, so the caller's struct must outlive this model; build reads
// it again at each opening.
TrackMenuModel::TrackMenuModel(const ContextMenuServices &services, QObject *parent)
    : ContextMenuModel(parent), m_services(services)
{ }

void TrackMenuModel::open(const MacTrack &track, const QSet<QString> &selectedIDs)
{
    setEntries(build(track, selectedIDs));
}

bool TrackMenuModel::openLibraryID(const QString &libraryID)
{
    for (const MacTrack &track : m_services.library->tracks()) {
        if (track.libraryID == libraryID) {
            open(track, m_selection ? m_selection() : QSet<QString>());
            return true;
        }
    }
    // Clears the entries so that the menu of an earlier track does not stay behind for an id that
    // is not found.
    setEntries({});
    return false;
}

QList<MacTrack> TrackMenuModel::tracksToGroup(
    const MacTrack &clicked, const QSet<QString> &selectedIDs, const QList<MacTrack> &libraryTracks)
{
    // A click outside the selection ignores the selection: with A and B selected, clicking C gives
    // C alone, while clicking B gives A and B in library order.
    if (!selectedIDs.contains(clicked.libraryID))
        return {clicked};
    QList<MacTrack> tracks;
    for (const MacTrack &track : libraryTracks)
        if (selectedIDs.contains(track.libraryID))
            tracks << track;
    return tracks;
}

QList<ContextMenuEntry> TrackMenuModel::build(const MacTrack &track, const QSet<QString> &selectedIDs) const
{
    const ContextMenuServices &s = m_services;
    MacLibrary &library = *s.library;
    DesktopPlayer &player = *s.player;
    const ContextMenuActions &later = s.actions;
    QList<ContextMenuEntry> entries;

    // The library's tracks are read when the item is chosen, so changes made while the menu is
    // open count.
    entries << action(QStringLiteral("play"), QStringLiteral("Play"),
        [&player, &library, track] { player.play(track, library.tracks(), std::nullopt); });
    entries << action(
        QStringLiteral("playNext"), QStringLiteral("Play Next"), [&player, track] { player.insertNext(track); });
    entries << action(QStringLiteral("addToUpNext"), QStringLiteral("Add to Up Next"),
        [&player, track] { player.appendToQueue(track); });
    // The wording is fixed when the menu is built, while the action toggles whatever the mark is
    // when it runs.
    const bool favorite = library.favoriteIDs().contains(track.libraryID);
    entries << action(QStringLiteral("favorite"),
        favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Favorite"),
        [&library, track] { library.toggleFavorite(track); });
    if (auto add = addToPlaylistEntry(s.playlistLibrary, {track}, {}, later.newPlaylistWith))
        entries << *add;
    entries << ContextMenuEntry::separator();

    // An item whose callback is not set is left out of the menu, here and for the optional items
    // below.
    if (later.openAppleMusicArtist) {
        const auto shown = track.effectiveDescriptor();
        ContextMenuEntry link = action(QStringLiteral("appleMusicArtist"), kAppleMusicArtistLinkText,
            [open = later.openAppleMusicArtist, shown] { open(shown.artist, shown.album, shown.title); });
        // A placeholder artist name keeps the item visible but disabled.
        link.enabled = !ArtistLinkMatching::isPlaceholderName(shown.artist);
        entries << link;
    }
    entries << ContextMenuEntry::separator();

    if (later.showTrackDetails)
        entries << action(QStringLiteral("trackDetails"), QStringLiteral("Track Details\u2026"),
            [show = later.showTrackDetails, track] { show(track); });
    if (later.editLibraryInfo)
        entries << action(QStringLiteral("editLibraryInfo"), QStringLiteral("Edit Library Info\u2026"),
            [edit = later.editLibraryInfo, track] { edit(track); });
    if (later.openAlbumGrouping)
        entries << action(QStringLiteral("groupAlbumTracks"), QStringLiteral("Group Album Tracks\u2026"),
            [open = later.openAlbumGrouping, &library, track, selectedIDs] {
                // The selected ids date from the opening of the menu, but the tracks are looked up
                // now. If the selected ones have since left the library the list is empty, and
                // nothing opens.
                const QList<MacTrack> tracks = tracksToGroup(track, selectedIDs, library.tracks());
                if (!tracks.isEmpty())
                    open(tracks);
            });
    if (m_send)
        entries << action(QStringLiteral("send"), QStringLiteral("Send to Velmo for iPhone"),
            [send = m_send, track] { send(track); });
    entries << ContextMenuEntry::separator();

    ContextMenuEntry remove = action(QStringLiteral("remove"), QStringLiteral("Remove from Library"),
        [removal = s.removal, &library, &player, track] {
            // Without a removal service the item is still listed, but choosing it does nothing.
            if (removal)
                removal->confirmRemoveTrackFromLibrary(track, library, player);
        });
    remove.destructive = true;
    entries << remove;
    return entries;
}

} // namespace velmo
