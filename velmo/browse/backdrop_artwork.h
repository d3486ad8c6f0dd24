#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/playlist.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The artwork of an album's or a playlist's page backdrop, as a cover key.
class BackdropArtwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY changed)
public:
    explicit BackdropArtwork(MacArtworkImageCache &cache, QObject *parent = nullptr);

    void setAlbum(const MacAlbum &album);
    void setPlaylist(const Playlist &playlist, const QList<MacTrack> &tracks);

    QString artworkKey() const { return m_artworkKey; }

Q_SIGNALS:
    void changed();

private:
    void setArtwork(const std::optional<ArtworkData> &artwork);

    ArtworkKeys m_keys;
    // The artwork `m_keys` knows: the one shown is hashed once.
    ArtworkData m_artwork;
    QString m_artworkKey;
};

} // namespace velmo
