#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/keyed_rows_model.h"
#include "velmo/library/mac_album.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

// Album tiles: cover, title, artist, summary and the selection mark, keyed
// by the album's key. The cover's digest is made when a shown tile asks.
class AlbumTilesModel : public KeyedRowsModel<MacAlbum> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        keyRole = Qt::UserRole + 1,
        titleRole,
        artistRole,
        summaryRole,
        artworkKeyRole,
        seedRole,
        monogramSourceRole,
        selectedRole,
    };

    // Without a cache, no covers.
    explicit AlbumTilesModel(MacArtworkImageCache *cache, QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    void setAlbums(QList<MacAlbum> albums);
    // Marks the tile whose tracks are exactly the selection.
    void setSelection(const QSet<QString> &selectedIDs);
    // The album of that key; none when it is not listed.
    const MacAlbum *album(const QString &key) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const MacAlbum &album) const override { return album.key; }
    void countDidChange() override { Q_EMIT countChanged(); }

private:
    std::unique_ptr<ArtworkKeys> m_keys;
    // The album marked; empty for none.
    QString m_selectedKey;
};

} // namespace velmo
