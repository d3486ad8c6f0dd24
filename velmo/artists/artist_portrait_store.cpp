/*
 * Fetches artist pictures and keeps their bytes in one map, announcing each new one with
 * imagesChanged(). Both portrait loaders only choose a key and a way to get the bytes; load() does
 * the rest: it answers from the map, or runs the loader through m_pending and hands the result to
 * publish(). Views therefore read images() and need not wait for the tasks themselves.
 */
#include "velmo/artists/artist_portrait_store.h"

#include "platform/network_session.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_notes_sources.h"

#include <QPointer>

namespace velmo {

ArtistPortraitStore::ArtistPortraitStore(QObject *parent) : QObject(parent)
{ }

ArtistPortraitStore::ArtistPortraitStore(ArtistNotesService *notes, NetworkSession *session, QObject *parent)
    : QObject(parent), m_notes(notes), m_session(session)
{ }

ArtistPortraitStore::~ArtistPortraitStore() = default;

QString ArtistPortraitStore::localKey(const QString &artistName)
{
    // " Nova " and "NOVA" both become "local:nova", so spellings that differ in case or outer
    // spaces share one picture.
    return QStringLiteral("local:") + artistName.trimmed().toLower();
}

QString ArtistPortraitStore::appleMusicKey(const QString &artistID)
{
    return QStringLiteral("apple-music:") + artistID;
}

QCoro::Task<std::optional<QByteArray>> ArtistPortraitStore::load(QString key, Loader loader)
{
    // Answers from the map first, so the loader of a key that already has a picture is never
    // called.
    if (const auto stored = m_images.constFind(key); stored != m_images.constEnd())
        co_return *stored;
    const QPointer<ArtistPortraitStore> self(this);
    QCoro::Task<std::optional<QByteArray>> loading
        = m_pending.run(key, [self, key, loader]() -> QCoro::Task<std::optional<QByteArray>> {
              QCoro::Task<std::optional<QByteArray>> running = loader();
              const std::optional<QByteArray> bytes = co_await running;
              // The store may have been destroyed while the loader was suspended, so `self` is
              // tested before any member is touched.
              if (!self)
                  co_return std::nullopt;
              if (bytes)
                  self->publish(key, *bytes);
              if (!bytes)
                  co_return std::nullopt;
              // Reads the map again instead of returning `bytes`: publish() keeps an earlier
              // picture, and callers should get the one that is stored.
              std::optional<QByteArray> stored = self->m_images.value(key);
              co_return stored;
          });
    std::optional<QByteArray> result = co_await loading;
    co_return result;
}

QCoro::Task<> ArtistPortraitStore::loadLocalPortrait(QString artistName, bool onlineEnabled)
{
    if (!m_notes)
        co_return;
    // A copied pointer lets the loader work without reaching back into the store.
    ArtistNotesService *notes = m_notes;
    QCoro::Task<std::optional<QByteArray>> loading = load(localKey(artistName),
        [notes, artistName, onlineEnabled] { return notes->photo(artistName, onlineEnabled, true); });
    co_await loading;
}

QCoro::Task<> ArtistPortraitStore::loadAppleMusicPortrait(QString artistID, QUrl artworkURL)
{
    if (artworkURL.isEmpty())
        co_return;
    const QPointer<ArtistPortraitStore> self(this);
    QCoro::Task<std::optional<QByteArray>> loading
        = load(appleMusicKey(artistID), [self, artworkURL]() -> QCoro::Task<std::optional<QByteArray>> {
              if (!self)
                  co_return std::nullopt;
              QCoro::Task<std::optional<QByteArray>> downloading = self->downloadPortrait(artworkURL);
              std::optional<QByteArray> bytes = co_await downloading;
              co_return bytes;
          });
    co_await loading;
}

QCoro::Task<std::optional<QByteArray>> ArtistPortraitStore::downloadPortrait(QUrl url)
{
    if (!m_session)
        co_return std::nullopt;
    NetworkRequest request;
    request.url = url;
    request.transferTimeoutMs = kDownloadTimeoutMs;
    QCoro::Task<NetworkResponse> sending = m_session->send(std::move(request));
    const NetworkResponse response = co_await sending;
    // A refused answer ends as nullopt, which load() does not publish, so the key stays free for a
    // later attempt.
    if (!response.isSuccess() || !ArtistNotesSources::holdsImage(response.body))
        co_return std::nullopt;
    std::optional<QByteArray> bytes = response.body;
    co_return bytes;
}

void ArtistPortraitStore::publish(const QString &key, const QByteArray &image)
{
    if (m_images.contains(key))
        return;
    // Inserted before the signal, so that a slot reading images() already finds the picture.
    m_images.insert(key, image);
    Q_EMIT imagesChanged();
}

} // namespace velmo
