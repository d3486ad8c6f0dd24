#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// Covers to show as tiles: a title, the placeholder's seed and monogram
// source, and the cover's key, whose digest is made only when a shown row
// first asks for it.
class ArtworkTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
public:
    enum Role { titleRole = Qt::UserRole + 1, seedRole, monogramSourceRole, artworkKeyRole };

    struct Tile {
        QString title;
        QString seed;
        QString monogramSource;
        std::optional<ArtworkData> artwork;
    };

    explicit ArtworkTileModel(MacArtworkImageCache &cache, QObject *parent = nullptr);

    void setTiles(QList<Tile> tiles);
    // One tile per album (seed: its key) or per track (seed: its album).
    static QList<Tile> albumTiles(const QList<MacAlbum> &albums);
    static QList<Tile> trackTiles(const QList<MacTrack> &tracks);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ArtworkKeys &keys() const { return m_keys; }

private:
    QList<Tile> m_tiles;
    mutable ArtworkKeys m_keys;
};

} // namespace velmo
