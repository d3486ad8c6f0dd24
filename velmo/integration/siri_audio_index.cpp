#include "velmo/integration/siri_audio_index.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "platform/player_clock.h"
#include "velmo/library/music_library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QIODevice>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <utility>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcSiriIndex, "app.velmo.mac.SiriIndex")

template<typename Entity> QList<QUuid> removedIDs(const QList<Entity> &before, const QList<Entity> &after)
{
    QSet<QUuid> kept;
    for (const Entity &entity : after)
        kept.insert(entity.id);
    QList<QUuid> removed;
    for (const Entity &entity : before) {
        if (!kept.contains(entity.id))
            removed.append(entity.id);
    }
    return removed;
}

} // namespace

JsonEntityIndexBackend::JsonEntityIndexBackend(QString folder)
    : m_folder(folder.isEmpty() ? AppPaths::cacheDirectory() : std::move(folder))
{ }

QString JsonEntityIndexBackend::filePath() const
{
    return QDir(m_folder).filePath(kFileName);
}

void JsonEntityIndexBackend::Entries::upsert(const QUuid &id, QByteArray json)
{
    const auto known = m_positions.constFind(id);
    if (known != m_positions.cend()) {
        m_json[*known] = std::move(json);
        return;
    }
    m_positions.insert(id, m_ids.size());
    m_ids.append(id);
    m_json.append(std::move(json));
}

void JsonEntityIndexBackend::Entries::remove(const QList<QUuid> &ids)
{
    qsizetype kept = 0;
    const QSet<QUuid> gone(ids.cbegin(), ids.cend());
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        if (gone.contains(m_ids[i]))
            continue;
        m_ids[kept] = m_ids[i];
        m_json[kept] = std::move(m_json[i]);
        ++kept;
    }
    m_ids.resize(kept);
    m_json.resize(kept);
    m_positions.clear();
    for (qsizetype i = 0; i < kept; ++i)
        m_positions.insert(m_ids[i], i);
}

void JsonEntityIndexBackend::Entries::clear()
{
    m_ids.clear();
    m_json.clear();
    m_positions.clear();
}

bool JsonEntityIndexBackend::Entries::writeArray(QIODevice &file) const
{
    if (!file.putChar('['))
        return false;
    for (qsizetype i = 0; i < m_json.size(); ++i) {
        if ((i > 0 && !file.putChar(',')) || file.write(m_json[i]) != m_json[i].size())
            return false;
    }
    return file.putChar(']');
}

Result<void> JsonEntityIndexBackend::indexSongs(const QList<SiriSongEntity> &songs)
{
    // Kept until the playlists' call that ends every pass writes the file:
    // a pass over 100,000 songs comes in hundreds of slices.
    for (const SiriSongEntity &song : songs)
        m_songs.upsert(song.id, Json::compact(QJsonObject::fromVariantMap(toBusMap(song))));
    return {};
}

Result<void> JsonEntityIndexBackend::indexPlaylists(const QList<SiriPlaylistEntity> &playlists)
{
    for (const SiriPlaylistEntity &playlist : playlists)
        m_playlists.upsert(playlist.id, Json::compact(QJsonObject::fromVariantMap(toBusMap(playlist))));
    return save();
}

Result<void> JsonEntityIndexBackend::deleteEntities(Kind kind, const QList<QUuid> &ids)
{
    // Most passes remove nothing; rewriting the whole file for that is waste.
    if (ids.isEmpty())
        return {};
    (kind == Kind::song ? m_songs : m_playlists).remove(ids);
    return save();
}

Result<void> JsonEntityIndexBackend::deleteAll(Kind kind)
{
    // In memory only: the first pass clears, then fills, then ends with the
    // playlists' call, which writes; an empty index never stands on disk.
    (kind == Kind::song ? m_songs : m_playlists).clear();
    return {};
}

Result<void> JsonEntityIndexBackend::save() const
{
    if (!QDir().mkpath(m_folder))
        return Error::failure(QStringLiteral("The folder of the assistant's index could not be made."));
    // Written piece by piece, with the object's keys in the order a JSON
    // object writes them.
    return AtomicFile::writeWith(filePath(), [this](QIODevice &file) {
        return file.write("{\"playlists\":") >= 0 && m_playlists.writeArray(file) && file.write(",\"songs\":") >= 0
            && m_songs.writeArray(file) && file.putChar('}');
    });
}

SiriAudioIndexSnapshot SiriAudioIndexSnapshot::make(const MusicLibrary &library)
{
    SiriAudioIndexSnapshot snapshot;
    snapshot.songs = SiriAudioLibrary::playableTracks(library.tracks());
    const QList<Playlist> playlists = library.playlists();
    snapshot.playlists.reserve(playlists.size());
    for (const Playlist &playlist : playlists)
        snapshot.playlists.append(SiriPlaylistEntity::from(playlist));
    snapshot.revision = revisionOf(snapshot.songs, playlists);
    return snapshot;
}

QByteArray SiriAudioIndexSnapshot::revisionOf(const QList<Track> &songs, const QList<Playlist> &playlists)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Each text with its length, so that no two rows run into one another.
    const auto addText = [&digest](const QString &text) {
        const qint64 length = text.size();
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(text.constData()), text.size() * 2));
    };
    // The identifier's 16 bytes as they are held.
    static_assert(sizeof(QUuid) == 16);
    const auto addID = [&digest](const QUuid &id) {
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(&id), sizeof id));
    };
    for (const Track &track : songs) {
        addID(track.id);
        addText(track.title);
        addText(track.artist);
        addText(track.albumTitle);
        digest.addData(
            QByteArrayView(reinterpret_cast<const char *>(&track.durationSeconds), sizeof track.durationSeconds));
    }
    // The playlists after a mark, so that no song list reads as a playlist.
    digest.addData("playlists");
    for (const Playlist &playlist : playlists) {
        addID(playlist.id);
        addText(playlist.name);
        const qint64 count = playlist.tracks.size();
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(&count), sizeof count));
        for (const Track &track : playlist.tracks)
            addID(track.id);
    }
    return digest.result();
}

SiriAudioIndex::SiriAudioIndex(std::unique_ptr<EntityIndexBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{ }

SiriAudioIndex::~SiriAudioIndex() = default;

void SiriAudioIndex::schedule(SiriAudioIndexSnapshot snapshot)
{
    m_pending = std::move(snapshot);
    if (m_writing)
        return;
    m_writing = true;
    writePending();
}

QCoro::Task<Result<void>> SiriAudioIndex::reindex(SiriAudioIndexSnapshot snapshot)
{
    auto waiter = std::make_shared<QPromise<Result<void>>>();
    waiter->start();
    QFuture<Result<void>> outcome = waiter->future();
    m_waiters.append(waiter);
    m_forceRebuild = true;
    schedule(std::move(snapshot));
    co_await outcome;
    const Result<void> result = outcome.result();
    co_return result;
}

QCoro::Task<Result<void>> SiriAudioIndex::onWorker(std::function<Result<void>(EntityIndexBackend &)> call)
{
    // Named values only: g++ 12 destroys temporaries made inside a co_await twice.
    auto work = [backend = m_backend.get(), call = std::move(call)] { return call(*backend); };
    QCoro::Task<Result<void>> running = m_worker.run(std::move(work));
    const Result<void> done = co_await std::move(running);
    co_return done;
}

QCoro::Task<Result<void>> SiriAudioIndex::write(const SiriAudioIndexSnapshot &snapshot)
{
    using Kind = EntityIndexBackend::Kind;
    QList<std::function<Result<void>(EntityIndexBackend &)>> calls;
    if (m_indexed) {
        const QList<QUuid> songs = removedIDs(m_indexed->songs, snapshot.songs);
        const QList<QUuid> playlists = removedIDs(m_indexed->playlists, snapshot.playlists);
        calls.append([songs](EntityIndexBackend &backend) { return backend.deleteEntities(Kind::song, songs); });
        calls.append(
            [playlists](EntityIndexBackend &backend) { return backend.deleteEntities(Kind::playlist, playlists); });
    } else {
        calls.append([](EntityIndexBackend &backend) { return backend.deleteAll(Kind::song); });
        calls.append([](EntityIndexBackend &backend) { return backend.deleteAll(Kind::playlist); });
    }
    // Each call shares the one list and makes its slice's entities on the worker.
    for (qsizetype start = 0; start < snapshot.songs.size(); start += kSongsPerCall) {
        calls.append([songs = snapshot.songs, start](EntityIndexBackend &backend) {
            QList<SiriSongEntity> slice;
            const qsizetype end = std::min(start + kSongsPerCall, songs.size());
            slice.reserve(end - start);
            for (qsizetype i = start; i < end; ++i)
                slice.append(SiriSongEntity::from(songs[i]));
            return backend.indexSongs(slice);
        });
    }
    const QList<SiriPlaylistEntity> playlists = snapshot.playlists;
    calls.append([playlists](EntityIndexBackend &backend) { return backend.indexPlaylists(playlists); });

    for (const auto &call : std::as_const(calls)) {
        QCoro::Task<Result<void>> running = onWorker(call);
        const Result<void> done = co_await std::move(running);
        if (!done)
            co_return done;
    }
    co_return Result<void> {};
}

QCoro::Task<> SiriAudioIndex::writePending()
{
    std::optional<Error> failure;
    bool wrote = false;
    while (m_pending) {
        const SiriAudioIndexSnapshot snapshot = *std::exchange(m_pending, std::nullopt);
        if (m_forceRebuild) {
            m_indexed.reset();
            m_forceRebuild = false;
        }
        if (m_indexed && m_indexed->revision == snapshot.revision)
            continue;
        wrote = true;
        QCoro::Task<Result<void>> writing = write(snapshot);
        const Result<void> written = co_await std::move(writing);
        if (written) {
            m_indexed = snapshot;
            failure.reset();
        } else {
            m_indexed.reset();
            failure = written.error();
            qCWarning(lcSiriIndex).noquote() << QStringLiteral("Siri library indexing failed: ") + failure->message;
        }
    }
    m_writing = false;
    for (const auto &waiter : std::exchange(m_waiters, {})) {
        waiter->addResult(failure ? Result<void>(*failure) : Result<void>());
        waiter->finish();
    }
    Q_EMIT idle(wrote);
}

SiriAudioIndexScheduler::SiriAudioIndexScheduler(
    MusicLibrary &library, SiriAudioIndex &index, PlayerClock &clock, QObject *parent)
    : QObject(parent), m_library(library), m_index(index), m_clock(clock)
{
    connect(&library, &MusicLibrary::tracksChanged, this, &SiriAudioIndexScheduler::libraryChanged);
    connect(&library, &MusicLibrary::playlistsChanged, this, &SiriAudioIndexScheduler::libraryChanged);
}

SiriAudioIndexScheduler::~SiriAudioIndexScheduler() = default;

void SiriAudioIndexScheduler::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible) {
        // The snapshot is made when the wait ends: showing the window does
        // not wait for a pass over the whole library.
        m_snapshot.reset();
        restartWait();
    } else {
        m_wait.reset();
    }
}

void SiriAudioIndexScheduler::libraryChanged()
{
    SiriAudioIndexSnapshot snapshot = SiriAudioIndexSnapshot::make(m_library);
    if (m_snapshot && snapshot == *m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    restartWait();
}

void SiriAudioIndexScheduler::restartWait()
{
    m_wait.reset();
    if (!m_visible)
        return;
    m_wait = m_clock.schedule(kQuietSeconds, [this] {
        if (!m_snapshot)
            m_snapshot = SiriAudioIndexSnapshot::make(m_library);
        m_index.schedule(*m_snapshot);
    });
}

} // namespace velmo
