#pragma once

#include "velmo/browse/keyed_rows_model.h"
#include "velmo/library/mac_album.h"

#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// One row of the album page's list: its texts, which change only with the
// album value.
struct AlbumTrackRow {
    QString libraryID;
    QString number;
    QString title;
    QString artist;
    bool showsArtist = false;
    QString duration;

    friend bool operator==(const AlbumTrackRow &, const AlbumTrackRow &) = default;
};

// The album page's tracks in album order, with their marks: the playing
// one's indicator, the favourite heart and the inspected row's highlight.
// A mark changes by dataChanged on the rows concerned, never by a reset; a
// new value of the same album changes only the rows whose texts changed.
class AlbumTrackListModel : public KeyedRowsModel<AlbumTrackRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album page makes its list.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        libraryIDRole = Qt::UserRole + 1,
        numberRole,
        titleRole,
        artistRole,
        showsArtistRole,
        durationRole,
        // "speaker.wave.2.fill" while the row's track plays, "pause.fill"
        // while it is current and paused, else empty.
        indicatorRole,
        favoriteRole,
        inspectedRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    void setAlbum(const MacAlbum &album);
    void setCurrent(const QString &libraryID, bool playing);
    // The library's favourites.
    void setFavorites(const QSet<QString> &favorites);
    void setInspected(const QString &libraryID);

    int count() const { return rowCount(); }
    Q_INVOKABLE QString libraryID(int row) const;
    // The row of that library ID, or -1.
    Q_INVOKABLE int row(const QString &libraryID) const { return rowOf(libraryID); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const AlbumTrackRow &row) const override { return row.libraryID; }
    void countDidChange() override { Q_EMIT countChanged(); }

private:
    void announce(const QString &libraryID, int role);

    QString m_currentID;
    bool m_playing = false;
    QSet<QString> m_favorites;
    QString m_inspectedID;
};

} // namespace velmo
