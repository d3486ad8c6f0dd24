/*
 * Presents a track list as rows with playback, favourite and selection state, and turns clicks and
 * cursor keys into selections. The selected IDs live outside the model, behind the get and set
 * callbacks; the model keeps one mark per row and updates it in selectionDidChange. Cursor and
 * anchor are stored as library IDs, so they follow their tracks when rows move. IDs, their hashes
 * and the marks lie in lists parallel to the rows, and code that reorders or replaces one must do
 * so to the others. Player and library signals are compared with stored copies, so that only
 * affected rows are announced.
 */
#include "velmo/browse/song_list_model.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <algorithm>

namespace velmo {

namespace {

// An empty ID stands for no current track.
QString currentIDOf(const DesktopPlayer &player)
{
    return player.currentTrack() ? player.currentTrack()->libraryID : QString();
}

} // namespace

// The current ID and the favourites are copied at the start, as the baseline against which the
// first change signals are compared.
SongListModel::SongListModel(MacLibrary &library, DesktopPlayer &player, MacArtworkImageCache *cache, QObject *parent)
    : QAbstractListModel(parent),
      m_library(library),
      m_player(player),
      m_currentID(currentIDOf(player)),
      m_favorites(library.favoriteIDs()),
      m_artwork(library),
      m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr)
{
    connect(&player, &DesktopPlayer::currentTrackChanged, this, &SongListModel::currentTrackDidChange);
    connect(&library, &MacLibrary::favoriteIDsChanged, this, &SongListModel::favoritesDidChange);
    connect(&library, &MacLibrary::tracksChanged, this, [this] {
        // Covers may have come or gone with the tracks.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {artworkKeyRole});
    });
}

void SongListModel::setSelection(Selection selection)
{
    m_selection = std::move(selection);
    // Marks may date from the previous callbacks, so they are compared with the new selection at
    // once.
    selectionDidChange();
}

void SongListModel::setTracks(QList<MacTrack> tracks)
{
    if (tracks.size() == m_rows.size() && (tracks.isSharedWith(m_rows) || tracks == m_rows))
        return;
    const bool countChanges = tracks.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(tracks);
    // The parallel lists are rebuilt inside the reset, before views can ask for data again. Stored
    // hashes let ID searches skip most string comparisons.
    m_ids.clear();
    m_ids.reserve(size_t(m_rows.size()));
    m_idHashes.clear();
    m_idHashes.reserve(size_t(m_rows.size()));
    for (const MacTrack &track : std::as_const(m_rows)) {
        m_ids.push_back(track.libraryID);
        m_idHashes.push_back(qHash(track.libraryID));
    }
    // Marks start cleared and are filled in by selectionDidChange after endResetModel, because it
    // may emit dataChanged, which does not belong inside a reset.
    m_selected.assign(size_t(m_rows.size()), 0);
    m_cursorRowHint = -1;
    endResetModel();
    selectionDidChange();
    if (countChanges)
        Q_EMIT countChanged();
    // Sent even when the cursor ID is the same, as its track may now be in another row or gone.
    Q_EMIT cursorRowChanged();
}

void SongListModel::moveRow(int from, int offset)
{
    // The offset names a gap in the list before the move, so a downward move lands one place
    // earlier. Moving row 1 of A B C D E to offset 4 gives row 3 and the order A C D B E. Offsets
    // equal to the row or one past it change nothing, and beginMoveRows does not accept them.
    const int to = offset > from ? offset - 1 : offset;
    if (from < 0 || from >= count() || offset < 0 || offset > count() || to == from)
        return;
    beginMoveRows({}, from, from, {}, offset);
    // The rows between turn by one place; the rest stay where they are.
    const auto turn = [from, to](auto &list) {
        const auto first = list.begin();
        if (to > from)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    };
    turn(m_rows);
    turn(m_ids);
    turn(m_idHashes);
    // The marks travel with their rows, so the selection need not be read again.
    turn(m_selected);
    m_cursorRowHint = -1;
    endMoveRows();
    Q_EMIT cursorRowChanged();
}

void SongListModel::selectionDidChange()
{
    // The callback is asked once for the whole pass; without one, no row is selected.
    const QSet<QString> ids = m_selection.get ? m_selection.get() : QSet<QString>();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const char selected = !ids.isEmpty() && ids.contains(m_ids[size_t(row)]);
        if (m_selected[size_t(row)] == selected)
            continue;
        m_selected[size_t(row)] = selected;
        if (first < 0)
            first = row;
        // One signal spans the first to the last changed row: changes in rows 2 and 7 announce 2
        // to 7, including unchanged rows between them.
        last = row;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first)), index(int(last)), {selectedRole});
}

int SongListModel::rowOfID(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    const size_t hash = qHash(id);
    for (size_t row = 0; row < m_ids.size(); ++row) {
        // Equal hashes do not prove equal IDs, so the strings are compared as well. If an ID
        // occurs twice, the first row is returned.
        if (m_idHashes[row] == hash && m_ids[row] == id)
            return int(row);
    }
    return -1;
}

int SongListModel::cursorRow() const
{
    // The hint is trusted only while its row still holds the cursor's ID; otherwise the list is
    // searched again. A result of -1 is not reused, so a missing cursor costs a search on each
    // call.
    if (m_cursorRowHint >= 0 && m_cursorRowHint < m_rows.size() && m_rows[m_cursorRowHint].libraryID == m_cursorID)
        return m_cursorRowHint;
    m_cursorRowHint = rowOfID(m_cursorID);
    return m_cursorRowHint;
}

void SongListModel::setCursor(const QString &id, bool moveAnchor)
{
    // The anchor is set before the early return: a plain click on the row that already has the
    // cursor must still end an earlier Shift range.
    if (moveAnchor)
        m_anchorID = id;
    if (id == m_cursorID)
        return;
    m_cursorID = id;
    Q_EMIT cursorRowChanged();
}

// Both ends are included and may come in either order; rows outside the list are left out.
QSet<QString> SongListModel::idsBetween(int first, int last) const
{
    if (first > last)
        std::swap(first, last);
    QSet<QString> ids;
    ids.reserve(last - first + 1);
    for (int row = std::max(first, 0); row <= last && row < m_rows.size(); ++row)
        ids.insert(m_ids[size_t(row)]);
    return ids;
}

// Hands the set over without touching the marks. They follow once selectionDidChange runs.
void SongListModel::select(QSet<QString> ids)
{
    if (m_selection.set)
        m_selection.set(std::move(ids));
}

void SongListModel::click(int row, int modifiers)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QString id = m_rows[row].libraryID;
    const int anchor = rowOfID(m_anchorID);
    // Shift selects from the anchor to the clicked row and leaves the anchor in place, so the next
    // Shift click measures from the same row. If the anchor's track is no longer listed, the click
    // is handled as if Shift were not held.
    if ((modifiers & Qt::ShiftModifier) && anchor >= 0) {
        QSet<QString> ids = idsBetween(anchor, row);
        // With Control held too, the range is added to the selection instead of replacing it.
        if ((modifiers & Qt::ControlModifier) && m_selection.get)
            ids.unite(m_selection.get());
        setCursor(id, false);
        select(std::move(ids));
    } else if (modifiers & Qt::ControlModifier) {
        QSet<QString> ids = m_selection.get ? m_selection.get() : QSet<QString>();
        // QSet::remove returns false when the ID was absent, which makes this a toggle.
        if (!ids.remove(id))
            ids.insert(id);
        setCursor(id, true);
        select(std::move(ids));
    } else {
        setCursor(id, true);
        select({id});
    }
}

void SongListModel::moveCursor(int delta, bool extend)
{
    if (m_rows.isEmpty())
        return;
    const int from = cursorRow();
    // Without a cursor row, moving down starts at the top and moving up at the bottom. Otherwise
    // the move stops at the ends: with 10 rows, row 8 plus 5 gives 9.
    const int to
        = from < 0 ? (delta > 0 ? 0 : int(m_rows.size()) - 1) : std::clamp(from + delta, 0, int(m_rows.size()) - 1);
    const QString id = m_rows[to].libraryID;
    const int anchor = rowOfID(m_anchorID);
    // Extending keeps the anchor, so moving back towards it shrinks the range again.
    if (extend && anchor >= 0) {
        setCursor(id, false);
        select(idsBetween(anchor, to));
    } else {
        setCursor(id, true);
        select({id});
    }
}

void SongListModel::selectAll()
{
    // Cursor and anchor stay where they were, so a later Shift click still extends from the old
    // anchor.
    if (!m_rows.isEmpty())
        select(idsBetween(0, int(m_rows.size()) - 1));
}

void SongListModel::play(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Copies: playing may change the lists this model is handed.
    const QList<MacTrack> tracks = m_rows;
    m_player.play(tracks[row], tracks, std::nullopt);
}

QString SongListModel::libraryID(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].libraryID : QString();
}

void SongListModel::currentTrackDidChange()
{
    const QString now = currentIDOf(m_player);
    if (now == m_currentID)
        return;
    // Both the row that loses the mark and the row that gains it need repainting. The new ID is
    // stored before the signal because views may read the data while handling it.
    const QSet<QString> changed {m_currentID, now};
    m_currentID = now;
    announceRows(changed, currentRole);
}

void SongListModel::favoritesDidChange()
{
    const QSet<QString> &now = m_library.favoriteIDs();
    // Collects the IDs that are in just one of the two sets: going from a, b to b, c announces a
    // and c but not b.
    QSet<QString> changed = now;
    changed.subtract(m_favorites);
    QSet<QString> gone = m_favorites;
    gone.subtract(now);
    changed.unite(gone);
    m_favorites = now;
    announceRows(changed, favoriteRole);
}

void SongListModel::announceRows(const QSet<QString> &ids, int role)
{
    for (const QString &id : ids) {
        const size_t hash = qHash(id);
        for (size_t row = 0; row < m_idHashes.size(); ++row) {
            // The search goes on after a match, so repeated tracks are each announced, unlike in
            // rowOfID.
            if (m_idHashes[row] == hash && m_ids[row] == id)
                Q_EMIT dataChanged(index(int(row)), index(int(row)), {role});
        }
    }
}

int SongListModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a flat list have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const MacTrack &track = m_rows[index.row()];
    const auto &edit = track.metadataOverride;
    switch (role) {
    case libraryIDRole:
        return track.libraryID;
    case titleRole:
        return AlbumDerivation::effectiveTitle(track);
    case artistRole:
        // When an override exists its artist is used as it stands, even if empty.
        return edit ? edit->artist : track.descriptor.artist;
    case albumRole:
        return AlbumDerivation::effectiveAlbum(track);
    case durationRole:
        return LibraryPageRules::durationText(track.descriptor.durationSeconds);
    case artworkKeyRole:
        return m_keys ? m_keys->key(m_artwork.artwork(track)) : QString();
    case seedRole:
        return track.artworkSeed();
    case currentRole:
        return !m_currentID.isEmpty() && track.libraryID == m_currentID;
    case favoriteRole:
        // Answers from the model's own copy, which changes together with the announcements, rather
        // than from the library.
        return m_favorites.contains(track.libraryID);
    case selectedRole:
        return bool(m_selected[size_t(index.row())]);
    default:
        return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const
{
    return {{libraryIDRole, "libraryID"}, {titleRole, "title"}, {artistRole, "artist"}, {albumRole, "album"},
        {durationRole, "duration"}, {artworkKeyRole, "artworkKey"}, {seedRole, "seed"}, {currentRole, "current"},
        {favoriteRole, "favorite"}, {selectedRole, "selected"}};
}

} // namespace velmo
