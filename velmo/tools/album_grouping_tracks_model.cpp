/*
 * Serves the rows to QML by role: roleNames() gives each role the name a delegate uses and data()
 * answers for it, so a new role needs an entry in both.
 */
#include "velmo/tools/album_grouping_tracks_model.h"

namespace velmo {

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
    // Roles not named here, Qt::DisplayRole among them, give an empty value.
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumGroupingTracksModel::roleNames() const
{
    return {{LibraryIDRole, "libraryID"}, {NumberAndTitleRole, "numberAndTitle"}, {ArtistRole, "artist"},
        {AlbumArtistLineRole, "albumArtistLine"}, {SelectedRole, "selected"}};
}

} // namespace velmo
