#pragma once

#include "velmo/artists/shared_lookups.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class ArtistNotesService;
class NetworkSession;

// The application's one store of artist pictures, by key: "local:" and the
// trimmed, lower-cased name of a library artist (its photo from the artist
// notes), "apple-music:" and a catalogue ID (its catalogue artwork). Each
// key is loaded at most once at a time, a stored picture is never replaced,
// and a load that finds nothing leaves no trace. Kept in memory for the run.
// Main thread; owned by the service container.
class ArtistPortraitStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kDownloadTimeoutMs = 8000;
    using Loader = std::function<QCoro::Task<std::optional<QByteArray>>()>;

    // Loads nothing.
    explicit ArtistPortraitStore(QObject *parent = nullptr);
    // Local portraits through `notes`, Apple Music ones over `session`
    // (none: not loaded); both must outlive the store.
    ArtistPortraitStore(ArtistNotesService *notes, NetworkSession *session, QObject *parent = nullptr);
    ~ArtistPortraitStore() override;

    static QString localKey(const QString &artistName);
    static QString appleMusicKey(const QString &artistID);

    const QHash<QString, QByteArray> &images() const { return m_images; }

    // The stored picture of `key`, after loading it with `loader` when
    // there is none; a load running for the key is joined.
    QCoro::Task<std::optional<QByteArray>> load(QString key, Loader loader);
    // Looks the artist's photo up through the notes (downloading only with
    // online features on) and publishes it under its local key.
    virtual QCoro::Task<> loadLocalPortrait(QString artistName, bool onlineEnabled);
    // Downloads the catalogue artwork, when there is an address.
    QCoro::Task<> loadAppleMusicPortrait(QString artistID, QUrl artworkURL);
    // The bytes of an HTTP 2xx answer that hold an image.
    QCoro::Task<std::optional<QByteArray>> downloadPortrait(QUrl url);

Q_SIGNALS:
    // Only on a real change.
    void imagesChanged();

protected:
    // Stores the picture unless the key has one.
    void publish(const QString &key, const QByteArray &image);

private:
    ArtistNotesService *m_notes = nullptr;
    NetworkSession *m_session = nullptr;
    QHash<QString, QByteArray> m_images;
    SharedLookups<std::optional<QByteArray>> m_pending;
};

} // namespace velmo
