#include "velmo/integration/siri_audio_index.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "platform/player_clock.h"
#include "velmo/library/music_library.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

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

void JsonEntityIndexBackend::upsert(QList<Entry> &entries, const QUuid &id, const QVariantMap &entity)
{
    for (Entry &entry : entries) {
        if (entry.id == id) {
            entry.entity = entity;
            return;
        }
    }
    entries.append({id, entity});
}

Result<void> JsonEntityIndexBackend::indexSongs(const QList<SiriSongEntity> &songs)
{
    for (const SiriSongEntity &song : songs)
        upsert(m_songs, song.id, toBusMap(song));
    return save();
}

Result<void> JsonEntityIndexBackend::indexPlaylists(const QList<SiriPlaylistEntity> &playlists)
{
    for (const SiriPlaylistEntity &playlist : playlists)
        upsert(m_playlists, playlist.id, toBusMap(playlist));
    return save();
}

Result<void> JsonEntityIndexBackend::deleteEntities(Kind kind, const QList<QUuid> &ids)
{
    const QSet<QUuid> gone(ids.cbegin(), ids.cend());
    QList<Entry> &entries = kind == Kind::song ? m_songs : m_playlists;
    entries.removeIf([&gone](const Entry &entry) { return gone.contains(entry.id); });
    return save();
}

Result<void> JsonEntityIndexBackend::deleteAll(Kind kind)
{
    (kind == Kind::song ? m_songs : m_playlists).clear();
    return save();
}

Result<void> JsonEntityIndexBackend::save() const
{
    const auto array = [](const QList<Entry> &entries) {
        QJsonArray items;
        for (const Entry &entry : entries)
            items.append(QJsonObject::fromVariantMap(entry.entity));
        return items;
    };
    if (!QDir().mkpath(m_folder))
        return Error::failure(QStringLiteral("The folder of the assistant's index could not be made."));
    return AtomicFile::write(
        filePath(), Json::compact(QJsonObject {{"songs", array(m_songs)}, {"playlists", array(m_playlists)}}));
}

SiriAudioIndexSnapshot SiriAudioIndexSnapshot::make(const MusicLibrary &library)
{
    SiriAudioIndexSnapshot snapshot;
    for (const Track &track : SiriAudioLibrary::playableTracks(library.tracks())) {
        snapshot.songs.append(SiriSongEntity::from(track));
        snapshot.revision.append({Json::uuidText(track.id), track.title, track.artist, track.albumTitle,
            QString::number(track.durationSeconds)});
    }
    for (const Playlist &playlist : library.playlists()) {
        snapshot.playlists.append(SiriPlaylistEntity::from(playlist));
        QStringList row {Json::uuidText(playlist.id), playlist.name};
        for (const Track &track : playlist.tracks)
            row.append(Json::uuidText(track.id));
        snapshot.revision.append(row);
    }
    return snapshot;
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
    for (qsizetype start = 0; start < snapshot.songs.size(); start += kSongsPerCall) {
        const QList<SiriSongEntity> slice = snapshot.songs.mid(start, kSongsPerCall);
        calls.append([slice](EntityIndexBackend &backend) { return backend.indexSongs(slice); });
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
    while (m_pending) {
        const SiriAudioIndexSnapshot snapshot = *std::exchange(m_pending, std::nullopt);
        if (m_forceRebuild) {
            m_indexed.reset();
            m_forceRebuild = false;
        }
        if (m_indexed && m_indexed->revision == snapshot.revision)
            continue;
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
    Q_EMIT idle();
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
        m_snapshot = SiriAudioIndexSnapshot::make(m_library);
        restartWait();
    } else {
        m_wait.reset();
    }
}

void SiriAudioIndexScheduler::libraryChanged()
{
    SiriAudioIndexSnapshot snapshot = SiriAudioIndexSnapshot::make(m_library);
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    restartWait();
}

void SiriAudioIndexScheduler::restartWait()
{
    m_wait.reset();
    if (!m_visible)
        return;
    m_wait = m_clock.schedule(kQuietSeconds, [this] { m_index.schedule(m_snapshot); });
}

} // namespace velmo
