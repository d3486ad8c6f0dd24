#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/library/mac_artist_summary.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class ArtistPortraitStore;
class OnlineFeatures;

// The picture of an artist, first match: the page's own photo, the fetched
// portrait (when remote photos are allowed), the cover of the first of the
// artist's albums that has one.
std::optional<ArtworkData> artistPhotoData(const MacArtistSummary &artist,
    const std::optional<QByteArray> &suppliedPhotoData, bool loadsRemotePhoto,
    const QHash<QString, QByteArray> &portraits);

// The round artist photo's view-model: which picture, under what name, and
// the portrait load whenever what decides it changes.
class MacArtistArtwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY changed)
public:
    MacArtistArtwork(
        MacArtworkImageCache &cache, ArtistPortraitStore &portraits, OnlineFeatures &online, QObject *parent = nullptr);

    void setArtist(const MacArtistSummary &artist, std::optional<QByteArray> suppliedPhotoData, bool loadsRemotePhoto);

    QString name() const { return m_artist.name; }
    QString artworkKey() const { return m_artworkKey; }
    // Name, hash of the supplied photo, remote photos, online features.
    QString loadKey() const;

Q_SIGNALS:
    void changed();

private:
    void update();
    void loadIfNeeded();

    ArtworkKeys m_keys;
    ArtistPortraitStore &m_portraits;
    OnlineFeatures &m_online;
    MacArtistSummary m_artist;
    std::optional<QByteArray> m_suppliedPhotoData;
    bool m_loadsRemotePhoto = false;
    QString m_artworkKey;
    QString m_loadedKey;
};

} // namespace velmo
