#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class ArtistPortraitStore;

// What `AppleMusicArtistArtwork` shows for one catalogue artist: the picture
// stored under "apple-music:" and the ID, through the portrait image
// provider, once it is there. Asks the store to load it whenever the ID or
// the artwork address changes; the store shares a running load.
class AppleMusicArtistPortrait : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // An `ArtistPortraitStore`; none: no picture.
    Q_PROPERTY(QObject *portraits READ portraits WRITE setPortraits NOTIFY changed)
    Q_PROPERTY(QString artistId READ artistId WRITE setArtistId NOTIFY changed)
    // The artwork's address template ("{w}x{h}"), a plain address, or empty.
    Q_PROPERTY(QString artwork READ artwork WRITE setArtwork NOTIFY changed)
    // Empty until the store holds the picture.
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
public:
    static constexpr int kArtworkPixels = 600;

    using QObject::QObject;

    // The address of the picture at 600 × 600.
    static QUrl artworkAddress(const QString &artwork);
    // The load's identity: the ID, "|", the address (empty without one).
    static QString loadKey(const QString &artistId, const QUrl &address);
    // The placeholder's font: the large title above 80 points.
    Q_INVOKABLE static QString placeholderFont(double size);

    QObject *portraits() const;
    void setPortraits(QObject *portraits);
    QString artistId() const { return m_artistId; }
    void setArtistId(const QString &artistId);
    QString artwork() const { return m_artwork; }
    void setArtwork(const QString &artwork);
    QUrl source() const;

Q_SIGNALS:
    void changed();

private:
    void loadIfNeeded();

    QPointer<ArtistPortraitStore> m_portraits;
    QMetaObject::Connection m_imagesChanged;
    QString m_artistId;
    QString m_artwork;
    QString m_loadedKey;
};

} // namespace velmo
