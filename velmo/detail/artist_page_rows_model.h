#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AlbumTilesModel;
class SongListModel;

// The artist page as one list, so that only the rows in view are made:
// the header card, the notes block (when shown), the "Albums" heading, the
// album tiles in rows of `columns`, the "Songs" heading and one row per
// song. Song rows take their texts and marks from the songs list, and a
// mark changes by dataChanged on its row, never by a reset.
class ArtistPageRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artist page makes its list.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        // "header", "notes", "albumsHeading", "albums", "songsHeading", "song".
        kindRole = Qt::UserRole + 100,
        // Album rows: the first album's index and how many tiles the row has.
        firstAlbumRole,
        albumCountRole,
        // Changes whenever the albums' tiles do.
        albumsRevisionRole,
        // Song rows: the index in the songs list, and whether a divider follows.
        songRole,
        dividerRole,
    };

    ArtistPageRowsModel(SongListModel &songs, AlbumTilesModel &albums, QObject *parent = nullptr);

    void setNotesShown(bool shown);
    void setColumns(int columns);
    int columns() const { return m_columns; }

    int count() const { return rowCount(); }
    // The list row of a song, or -1.
    Q_INVOKABLE int rowOfSong(int song) const;
    Q_INVOKABLE int songOfRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    int albumRows() const;
    int firstAlbumRow() const;
    int songsStart() const;
    // countChanged, when the number of rows is another.
    void announceCount();
    QString kindOf(int row) const;
    void restructure();

    SongListModel &m_songs;
    AlbumTilesModel &m_albums;
    bool m_notesShown = false;
    int m_columns = 1;
    int m_albumsRevision = 0;
    int m_lastCount = 0;
};

} // namespace velmo
