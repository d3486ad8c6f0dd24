/*
 * Feeds a QML view with a flat list of rows, each drawn through the five named roles. The caller
 * hands over a complete list in setRows, which compares it with the held one and chooses the least
 * disturbing way to tell the views: no signal, a change of single rows, or a full reset. Reads go
 * through data, which answers from that same list.
 */
#include "velmo_mac_direct/tools/album_grouping_tracks_model.h"

namespace velmo {

int AlbumGroupingTracksModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a row of this list, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AlbumGroupingTracksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case LibraryIDRole:
        return row.libraryID;
    case NumberAndTitleRole:
        return row.numberAndTitle;
    case ArtistRole:
        return row.artist;
    case AlbumArtistLineRole:
        return row.albumArtistLine;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumGroupingTracksModel::roleNames() const
{
    // Delegates look the values up by these strings, so a new role needs an entry here as well as
    // a case in data.
    return {{LibraryIDRole, "libraryID"}, {NumberAndTitleRole, "numberAndTitle"}, {ArtistRole, "artist"},
        {AlbumArtistLineRole, "albumArtistLine"}, {SelectedRole, "selected"}};
}

void AlbumGroupingTracksModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    // The sizes are compared first because std::equal reads as many held rows as there are new
    // ones.
    const bool sameTracks = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row &a, const Row &b) { return a.libraryID == b.libraryID; });
    if (sameTracks) {
        // Only the changed rows, so that a check box keeps its place and focus.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = std::move(rows[i]);
            // Sent after the row is stored, since a view may read it back at once; no role list
            // means that all roles may differ.
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace velmo
