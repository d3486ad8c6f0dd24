/*
 * Presents two source models as one flat list by arithmetic on row numbers, storing no rows
 * itself. Songs get one row each and pass through with an offset; album tiles are only counted
 * here, and a view learns that they changed from the revision number. The structural changes it
 * follows are reported as a full reset, after which announceCount runs. kindOf, firstAlbumRow and
 * songsStart each encode the order of the rows, so they have to change together.
 */
#include "velmo/detail/artist_page_rows_model.h"

#include "velmo/browse/album_tiles_model.h"
#include "velmo/browse/song_list_model.h"

#include <algorithm>

namespace velmo {

ArtistPageRowsModel::ArtistPageRowsModel(SongListModel &songs, AlbumTilesModel &albums, QObject *parent)
    : QAbstractListModel(parent), m_songs(songs), m_albums(albums)
{
    // The reset opens before the songs change and closes after, so views never read row numbers
    // from a half-changed list.
    connect(&songs, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&songs, &QAbstractItemModel::modelReset, this, [this] {
        endResetModel();
        announceCount();
    });
    connect(&songs, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
            // Song rows are shifted by everything above them. The roles pass unchanged, since
            // data() forwards song roles as they are.
            const int start = songsStart();
            Q_EMIT dataChanged(index(start + topLeft.row()), index(start + bottomRight.row()), roles);
        });
    // The tiles' rows follow the albums: their number by a new structure,
    // their contents by the revision.
    const auto begin = [this] { beginResetModel(); };
    // The revision goes up before the reset ends, so a view that rebuilds its rows at that point
    // already reads the new number.
    const auto end = [this] {
        ++m_albumsRevision;
        endResetModel();
        announceCount();
    };
    connect(&albums, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(&albums, &QAbstractItemModel::rowsInserted, this, end);
    connect(&albums, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(&albums, &QAbstractItemModel::rowsRemoved, this, end);
    connect(&albums, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(&albums, &QAbstractItemModel::modelReset, this, end);
    // These two signals arrive after the albums have changed, so restructure opens and closes its
    // reset in one go.
    connect(&albums, &QAbstractItemModel::rowsMoved, this, &ArtistPageRowsModel::restructure);
    connect(&albums, &QAbstractItemModel::layoutChanged, this, &ArtistPageRowsModel::restructure);
    // The tiles themselves are not rows of this list, so every album row is told to refresh
    // through the revision role. Without albums there is no valid range to announce.
    connect(&albums, &QAbstractItemModel::dataChanged, this, [this] {
        ++m_albumsRevision;
        if (albumRows() > 0)
            Q_EMIT dataChanged(index(firstAlbumRow()), index(firstAlbumRow() + albumRows() - 1), {albumsRevisionRole});
    });
    // Starts from the rows already present, so the first announceCount does not compare with 0.
    m_lastCount = rowCount();
}

void ArtistPageRowsModel::restructure()
{
    beginResetModel();
    ++m_albumsRevision;
    endResetModel();
    announceCount();
}

void ArtistPageRowsModel::setNotesShown(bool shown)
{
    if (shown == m_notesShown)
        return;
    beginResetModel();
    m_notesShown = shown;
    endResetModel();
    announceCount();
}

void ArtistPageRowsModel::setColumns(int columns)
{
    // albumRows divides by the column count, so it must be at least 1.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    endResetModel();
    announceCount();
}

int ArtistPageRowsModel::albumRows() const
{
    // Rounds up so that a partly filled row counts: 7 albums in 3 columns give (7 + 2) / 3 = 3
    // rows. No albums give 2 / 3 = 0 rows.
    return (m_albums.rowCount() + m_columns - 1) / m_columns;
}

int ArtistPageRowsModel::firstAlbumRow() const
{
    // Header, notes, "Albums".
    return m_notesShown ? 3 : 2;
}

// With notes shown and 7 albums in 3 columns, the songs start at 3 + 3 + 1 = row 7. Both headings
// are counted even when their sections are empty.
int ArtistPageRowsModel::songsStart() const
{
    // The album rows, then "Songs".
    return firstAlbumRow() + albumRows() + 1;
}

void ArtistPageRowsModel::announceCount()
{
    // A reset need not change the count: 3 albums fill one row in 3 columns and also in 4.
    if (m_lastCount == rowCount())
        return;
    m_lastCount = rowCount();
    Q_EMIT countChanged();
}

int ArtistPageRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : songsStart() + m_songs.rowCount();
}

int ArtistPageRowsModel::rowOfSong(int song) const
{
    return song >= 0 && song < m_songs.rowCount() ? songsStart() + song : -1;
}

int ArtistPageRowsModel::songOfRow(int row) const
{
    const int song = row - songsStart();
    return song >= 0 && song < m_songs.rowCount() ? song : -1;
}

QString ArtistPageRowsModel::kindOf(int row) const
{
    // next is the row number the following block would have. The notes test advances it only when
    // notes are shown, so with them hidden row 1 is the albums heading and the tiles start at 2,
    // as in firstAlbumRow.
    int next = 0;
    if (row == next++)
        return QStringLiteral("header");
    if (m_notesShown && row == next++)
        return QStringLiteral("notes");
    if (row == next++)
        return QStringLiteral("albumsHeading");
    if (row < next + albumRows())
        return QStringLiteral("albums");
    next += albumRows();
    if (row == next)
        return QStringLiteral("songsHeading");
    return QStringLiteral("song");
}

QVariant ArtistPageRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const QString kind = kindOf(row);
    const int song = songOfRow(row);
    // Negative for rows above the tiles and too large below them, so it is used only where kind is
    // "albums".
    const int albumRow = row - firstAlbumRow();
    switch (role) {
    case kindRole:
        return kind;
    case firstAlbumRole:
        return kind == QLatin1String("albums") ? albumRow * m_columns : 0;
    case albumCountRole:
        // The last row may be short: with 7 albums in 3 columns, album row 2 starts at index 6 and
        // holds min(3, 7 - 6) = 1 tile.
        return kind == QLatin1String("albums") ? std::min(m_columns, m_albums.rowCount() - albumRow * m_columns) : 0;
    case albumsRevisionRole:
        return m_albumsRevision;
    case songRole:
        return song;
    case dividerRole:
        // The last song has no divider, and neither do rows that are not songs.
        return song >= 0 && song + 1 < m_songs.rowCount();
    default:
        // Roles not handled above belong to the songs list, which is asked with its own row
        // number.
        if (song >= 0)
            return m_songs.data(m_songs.index(song), role);
        // The song roles of the other rows: what a song row's properties take.
        switch (role) {
        case SongListModel::currentRole:
        case SongListModel::favoriteRole:
        case SongListModel::selectedRole:
            return false;
        default:
            return QString();
        }
    }
}

QHash<int, QByteArray> ArtistPageRowsModel::roleNames() const
{
    // Starting from the songs' names lets a delegate bind to the song roles directly on this list.
    QHash<int, QByteArray> names = m_songs.roleNames();
    names.insert({{kindRole, "kind"}, {firstAlbumRole, "firstAlbum"}, {albumCountRole, "albumCount"},
        {albumsRevisionRole, "albumsRevision"}, {songRole, "song"}, {dividerRole, "divider"}});
    return names;
}

} // namespace velmo
