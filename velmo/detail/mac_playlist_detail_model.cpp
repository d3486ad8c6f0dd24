/*
 * Keeps a playlist page in step with the library and passes its edits on. setPlaylist() takes in a
 * new value, picks the cheapest way to bring the rows up to date and ends in refreshDerived(),
 * which signals the change. Edits run the other way: a row is translated to a position in the
 * stored playlist, the music library is changed, and the page waits for setPlaylist() to bring the
 * result. A move also leaves a pending record, so that the value coming back can be shown by
 * moving one row.
 */
#include "velmo/detail/mac_playlist_detail_model.h"

#include "velmo/browse/backdrop_style.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/detail/playlist_cover_generator.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

#include <utility>

namespace velmo {

using PlaylistPageRules::RowMove;

// The library, the playlist library and the player are dereferenced here and must be set; the
// other services may be missing. Members are built in the order the class declares them, so
// m_services and m_noPanels have to stay declared before the members that use them.
MacPlaylistDetailModel::MacPlaylistDetailModel(MacPlaylistDetailServices services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_keys(m_services.artworkCache ? std::make_unique<ArtworkKeys>(*m_services.artworkCache) : nullptr),
      m_rows(*m_services.library, *m_services.player, m_services.artworkCache),
      m_artworkChooser(*m_services.playlistLibrary, m_services.panels ? *m_services.panels : m_noPanels)
{
    // The selection belongs to the window: clicks on rows go out through these functions, and
    // without a setter a new selection is dropped.
    m_rows.setSelection({m_services.selectedIDs, [this](QSet<QString> ids) {
                             if (m_services.setSelectedIDs)
                                 m_services.setSelectedIDs(std::move(ids));
                         }});
    // Without menu services m_trackMenu stays null, and openTrackMenu() then answers false.
    if (m_services.menus) {
        m_trackMenu = std::make_unique<PlaylistTrackMenuModel>(*m_services.menus);
        m_trackMenu->setSend([this](const MacTrack &track) {
            if (m_services.send)
                m_services.send({track});
        });
    }
}

MacPlaylistDetailModel::~MacPlaylistDetailModel() = default;

void MacPlaylistDetailModel::setPlaylist(const Playlist &playlist)
{
    const quint64 revision = m_services.library->tracksRevision();
    // Takes the revision of the value shown until now and stores the current one in the same step.
    // This must happen on each call, even one that returns early, because isPendingMove() needs
    // the revision of the last value received.
    const quint64 shownRevision
        = std::exchange(m_userPlaylistsRevision, m_services.playlistLibrary->userPlaylistsRevision());
    const bool userPlaylist = PlaylistPageRules::isUserPlaylist(playlist, m_services.playlistLibrary->userPlaylists());
    // The page's own move: its row moves, the others are neither compared
    // nor looked up again.
    if (const std::optional<PendingMove> pending = std::exchange(m_pendingMove, std::nullopt);
        pending && isPendingMove(*pending, playlist, revision, shownRevision)) {
        // The pending record has already been taken out, whether or not it matched, so it is tried
        // against one value only. m_tracksRevision needs no update here, as isPendingMove() has
        // found it equal.
        m_playlist = playlist;
        m_userPlaylist = userPlaylist;
        m_rows.moveRow(int(pending->move.from), int(pending->move.offset));
        refreshDerived();
        return;
    }
    if (playlist == m_playlist && revision == m_tracksRevision && userPlaylist == m_userPlaylist)
        return;
    // The songs are looked up over the whole library: only for a new list.
    const bool newTracks = playlist.tracks != m_playlist.tracks || revision != m_tracksRevision;
    // The same library and the same playlist with its songs moved or
    // removed: the rows shown already hold every record.
    std::optional<QList<MacTrack>> reordered;
    // With another library revision the rows shown could hold outdated records, so they are reused
    // only at the same one. If a song was added, rowsInOrder() gives none and the full lookup
    // below runs.
    if (newTracks && revision == m_tracksRevision && playlist.id == m_playlist.id)
        reordered = rowsInOrder(playlist.tracks);
    // The old values are replaced only now, since the comparisons above need them.
    m_playlist = playlist;
    m_tracksRevision = revision;
    m_userPlaylist = userPlaylist;
    if (newTracks)
        m_rows.setTracks(reordered ? std::move(*reordered) : m_services.playlistLibrary->macTracks(m_playlist.tracks));
    refreshDerived();
}

bool MacPlaylistDetailModel::isPendingMove(
    const PendingMove &pending, const Playlist &playlist, quint64 tracksRevision, quint64 shownRevision) const
{
    // One row per track before and after, and that edit alone since the
    // shown value: the moved track in its new place means every other row
    // kept its place.
    const qsizetype count = rows().size();
    // The revision must have grown by exactly one: a second edit in between would make it two and
    // send the value down the full path. The counts must agree too, because otherwise a row
    // position could not be read as a track position.
    if (playlist.id != m_playlist.id || tracksRevision != m_tracksRevision
        || pending.userPlaylistsRevision != shownRevision
        || m_services.playlistLibrary->userPlaylistsRevision() != pending.userPlaylistsRevision + 1
        || playlist.tracks.size() != count || m_playlist.tracks.size() != count)
        return false;
    const qsizetype from = pending.move.from;
    // The offset is counted with the moved row still in place, so a move down loses one. For rows
    // A B C D, from 0 with offset 3 gives 2, and the new order B C A D has A at 2. A move up, from
    // 3 with offset 1, stays at 1.
    const qsizetype to = pending.move.offset > from ? pending.move.offset - 1 : pending.move.offset;
    // The bounds are tested first, as the indexing after them relies on it.
    return from < count && to < count && rows()[from].libraryID == pending.libraryID
        && playlist.tracks[to].stableID == pending.libraryID;
}

std::optional<QList<MacTrack>> MacPlaylistDetailModel::rowsInOrder(const QList<Track> &tracks) const
{
    // The pointers lead into rows(), which must not change until the records are copied below.
    QHash<QString, const MacTrack *> shown;
    shown.reserve(rows().size());
    for (const MacTrack &track : rows())
        shown.insert(track.libraryID, &track);
    QList<MacTrack> ordered;
    ordered.reserve(tracks.size());
    for (const Track &track : tracks) {
        // Taking the entry out makes a song match once. With rows A B C, the tracks C A give C A,
        // while A A finds nothing the second time and returns none, as does a song not shown. Rows
        // left over are simply the removed songs.
        const MacTrack *found = shown.take(track.stableID);
        if (!found)
            return std::nullopt;
        ordered.append(*found);
    }
    return ordered;
}

void MacPlaylistDetailModel::reset()
{
    // Already empty: no signal is sent.
    if (m_playlist.id.isNull() && m_rows.count() == 0)
        return;
    m_playlist = Playlist();
    m_userPlaylist = false;
    // A move asked for on the old playlist must not be matched against a later one.
    m_pendingMove.reset();
    m_rows.setTracks({});
    if (m_keys)
        m_keys->clear();
    refreshDerived();
}

void MacPlaylistDetailModel::selectionDidChange()
{
    m_rows.selectionDidChange();
}

// Has to run after both m_playlist and the rows are set, because the summary and the artwork key
// are worked out from them. The one signal at the end covers the header's changing properties.
void MacPlaylistDetailModel::refreshDerived()
{
    m_summary = songListSummaryText(rows());
    m_artworkKey = m_keys ? m_keys->key(playlistBackdropArtwork(m_playlist, rows())) : QString();
    Q_EMIT playlistChanged();
}

QString MacPlaylistDetailModel::kindLabel() const
{
    return PlaylistPageRules::kindLabel(m_playlist);
}

QString MacPlaylistDetailModel::seed() const
{
    return LibraryPageRules::playlistSeed(m_playlist);
}

QString MacPlaylistDetailModel::symbolName() const
{
    return m_playlist.symbolName();
}

// Needs both a playlist the user owns and a generator; generateCover() checks the same condition
// before it starts.
bool MacPlaylistDetailModel::showsCoverButton() const
{
    return m_userPlaylist && m_services.coverGenerator;
}

QString MacPlaylistDetailModel::coverButtonTitle() const
{
    return m_services.coverGenerator ? m_services.coverGenerator->buttonTitle() : QString();
}

GeneratedCoverSheet *MacPlaylistDetailModel::coverSheet() const
{
    return m_services.coverGenerator ? m_services.coverGenerator->sheet() : nullptr;
}

// Reads the library rather than m_playlist, since the page's value can lag behind an edit and
// positions must fit the list being edited. A playlist that isn't among the user's own gives none,
// which makes the edits do nothing.
std::optional<QList<Track>> MacPlaylistDetailModel::storedTracks() const
{
    for (const Playlist &stored : m_services.playlistLibrary->userPlaylists()) {
        if (stored.id == m_playlist.id)
            return stored.tracks;
    }
    return std::nullopt;
}

void MacPlaylistDetailModel::goBack()
{
    if (m_services.back)
        m_services.back();
}

void MacPlaylistDetailModel::play()
{
    // Copies: playing may bring a new playlist value.
    const QList<MacTrack> tracks = rows();
    if (!tracks.isEmpty())
        m_services.player->play(tracks.first(), tracks, std::nullopt);
}

void MacPlaylistDetailModel::shuffle()
{
    const QList<MacTrack> tracks = rows();
    m_services.player->shufflePlay(tracks);
}

void MacPlaylistDetailModel::send()
{
    const QList<MacTrack> tracks = rows();
    if (m_services.send && !tracks.isEmpty())
        m_services.send(tracks);
}

void MacPlaylistDetailModel::generateCover()
{
    if (!showsCoverButton())
        return;
    MusicLibrary *playlists = m_services.playlistLibrary;
    // The callback keeps the library and the id instead of the page, so the image goes to the
    // playlist it was asked for even if another is shown by then. The library must outlive the
    // generation.
    m_services.coverGenerator->generateCover(m_playlist.name, PlaylistPageRules::coverContext(m_playlist),
        [playlists, id = m_playlist.id](const QByteArray &image) { playlists->setArtwork(image, id); });
}

void MacPlaylistDetailModel::chooseArtwork()
{
    if (m_userPlaylist)
        m_artworkChooser.chooseArtwork(m_playlist.id);
}

void MacPlaylistDetailModel::removeArtwork()
{
    m_services.playlistLibrary->removeArtwork(m_playlist.id);
}

void MacPlaylistDetailModel::deletePlaylist()
{
    if (m_userPlaylist && m_services.deletePlaylist)
        m_services.deletePlaylist();
}

void MacPlaylistDetailModel::clickRow(int row)
{
    m_rows.click(row, Qt::NoModifier);
}

void MacPlaylistDetailModel::doubleClickRow(int row)
{
    m_rows.play(row);
}

void MacPlaylistDetailModel::move(const std::optional<RowMove> &move)
{
    // Rows and stored tracks may not line up one to one, so both ends of the move are translated.
    // The target is an offset between rows, not a row: with four rows, offset 4 means after the
    // last. If either end has no counterpart, nothing is edited.
    const std::optional<QList<Track>> stored = storedTracks();
    if (!move || !stored)
        return;
    const std::optional<qsizetype> from = PlaylistPageRules::storedPosition(*stored, rows(), move->from);
    const std::optional<qsizetype> to = PlaylistPageRules::storedOffset(*stored, rows(), move->offset);
    if (!from || !to)
        return;
    // Worked out before the edit: the library's new value may reach the page
    // while it runs. The rows are not copied, so the page moves its own.
    MusicLibrary &playlists = *m_services.playlistLibrary;
    const quint64 before = playlists.userPlaylistsRevision();
    // Set before the edit, because setPlaylist() may be called from within moveTracks() and looks
    // for it there.
    m_pendingMove = PendingMove {*move, before, rows()[move->from].libraryID};
    playlists.moveTracks(m_playlist.id, {*from}, *to);
    // An unchanged revision means that nothing was stored, so no new value will come to use up the
    // record.
    if (playlists.userPlaylistsRevision() == before)
        m_pendingMove.reset();
}

// At the top there is no move to make; the rules then give none and move() ignores it.
void MacPlaylistDetailModel::moveUp(int row)
{
    move(PlaylistPageRules::moveUp(row, rows().size()));
}

void MacPlaylistDetailModel::moveDown(int row)
{
    move(PlaylistPageRules::moveDown(row, rows().size()));
}

void MacPlaylistDetailModel::removeFromPlaylist(int row)
{
    const std::optional<QList<Track>> stored = storedTracks();
    if (!stored)
        return;
    // The row is translated to its stored position first, and a row without one removes nothing.
    if (const std::optional<qsizetype> at = PlaylistPageRules::storedPosition(*stored, rows(), row))
        m_services.playlistLibrary->removeTracks({*at}, m_playlist.id);
}

// The rules decide from the dropped text and the target row whether this is a move within the
// playlist. True means that the drop was accepted, not that the order changed.
bool MacPlaylistDetailModel::dropOnRow(int row, const QString &text)
{
    const std::optional<RowMove> drop = PlaylistPageRules::dropMove(m_userPlaylist, rows(), text, row);
    if (!drop)
        return false;
    // On itself: accepted, nothing to store.
    if (drop->offset != drop->from)
        move(drop);
    return true;
}

bool MacPlaylistDetailModel::openTrackMenu(int row)
{
    // The row comes from the view, so it is checked before rows() is indexed with it.
    if (!m_trackMenu || row < 0 || row >= rows().size())
        return false;
    QList<ContextMenuEntry> own;
    if (m_userPlaylist) {
        const qsizetype count = rows().size();
        ContextMenuEntry up = ContextMenuEntry::action(
            QStringLiteral("moveUp"), QStringLiteral("Move Up"), QString(), [this, row] { moveUp(row); });
        // Asks the same rule that moveUp() uses, so the entry is enabled only when choosing it has
        // a move to make.
        up.enabled = PlaylistPageRules::moveUp(row, count).has_value();
        ContextMenuEntry down = ContextMenuEntry::action(
            QStringLiteral("moveDown"), QStringLiteral("Move Down"), QString(), [this, row] { moveDown(row); });
        down.enabled = PlaylistPageRules::moveDown(row, count).has_value();
        ContextMenuEntry remove = ContextMenuEntry::action(QStringLiteral("removeFromPlaylist"),
            QStringLiteral("Remove from Playlist"), QString(), [this, row] { removeFromPlaylist(row); });
        remove.destructive = true;
        own << up << down << remove;
    }
    m_trackMenu->open(rows()[row], std::move(own));
    return m_trackMenu->rowCount() > 0;
}

// Builds the entries anew on each opening, so they follow the current playlist. One the user
// doesn't own contributes no entries.
bool MacPlaylistDetailModel::openActionsMenu()
{
    QList<ContextMenuEntry> entries;
    if (m_userPlaylist) {
        entries << ContextMenuEntry::action(QStringLiteral("chooseArtwork"), QStringLiteral("Choose Artwork\u2026"),
            QString(), [this] { chooseArtwork(); });
        // Removing is offered only while the playlist has artwork data of its own.
        if (m_playlist.artworkImageData) {
            ContextMenuEntry remove = ContextMenuEntry::action(QStringLiteral("removeArtwork"),
                QStringLiteral("Remove Artwork"), QString(), [this] { removeArtwork(); });
            remove.destructive = true;
            entries << remove;
        }
        entries << ContextMenuEntry::separator();
        ContextMenuEntry remove = ContextMenuEntry::action(QStringLiteral("deletePlaylist"),
            QStringLiteral("Delete Playlist"), QString(), [this] { deletePlaylist(); });
        remove.destructive = true;
        entries << remove;
    }
    m_actionsMenu.show(std::move(entries));
    return m_actionsMenu.rowCount() > 0;
}

} // namespace velmo
