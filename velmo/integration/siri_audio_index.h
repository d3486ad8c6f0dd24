#pragma once

#include "platform/async.h"
#include "platform/result.h"
#include "velmo/integration/siri_entities.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace velmo {

class MusicLibrary;
class PlayerClock;
class PlayerTimer;

// Where the assistant's entity index lives. Each call may fail; the index
// calls them one at a time on its worker.
class EntityIndexBackend {
public:
    enum class Kind { song, playlist };

    virtual ~EntityIndexBackend() = default;
    virtual Result<void> indexSongs(const QList<SiriSongEntity> &songs) = 0;
    virtual Result<void> indexPlaylists(const QList<SiriPlaylistEntity> &playlists) = 0;
    virtual Result<void> deleteEntities(Kind kind, const QList<QUuid> &ids) = 0;
    virtual Result<void> deleteAll(Kind kind) = 0;
};

// The application's index: "velmo-siri-audio.json" in the cache folder,
// rewritten whole and atomically by the playlists' call that ends every pass
// and by a removal of ids; the songs' slices and clearing only change what is
// held until then. Each entity is kept as its compact JSON text, found by its
// id through a hash: a 100,000-song library holds tens of MiB here, not
// hundreds, and a slice's upsert is not a scan.
class JsonEntityIndexBackend final : public EntityIndexBackend {
public:
    static inline const QString kFileName = QStringLiteral("velmo-siri-audio.json");
    // In `folder`, by default the application's cache folder.
    explicit JsonEntityIndexBackend(QString folder = {});

    QString filePath() const;
    Result<void> indexSongs(const QList<SiriSongEntity> &songs) override;
    Result<void> indexPlaylists(const QList<SiriPlaylistEntity> &playlists) override;
    Result<void> deleteEntities(Kind kind, const QList<QUuid> &ids) override;
    Result<void> deleteAll(Kind kind) override;

private:
    // One kind's entities in the order they were first written.
    class Entries {
    public:
        void upsert(const QUuid &id, QByteArray json);
        void remove(const QList<QUuid> &ids);
        void clear();
        // Writes the entities as a JSON array; false when a write fails.
        bool writeArray(QIODevice &file) const;

    private:
        QList<QUuid> m_ids;
        QList<QByteArray> m_json;
        QHash<QUuid, qsizetype> m_positions;
    };
    Result<void> save() const;

    QString m_folder;
    Entries m_songs;
    Entries m_playlists;
};

// The playable songs and the playlists, with a digest of the rows whose
// change is worth a new index: equal snapshots have equal digests. The songs
// are the library's own records (shared, not copied); their entities are made
// a slice at a time as they are written.
struct SiriAudioIndexSnapshot {
    QList<Track> songs;
    QList<SiriPlaylistEntity> playlists;
    QByteArray revision;

    static SiriAudioIndexSnapshot make(const MusicLibrary &library);
    // The digest of `songs` and `playlists`.
    static QByteArray revisionOf(const QList<Track> &songs, const QList<Playlist> &playlists);
    friend bool operator==(const SiriAudioIndexSnapshot &a, const SiriAudioIndexSnapshot &b)
    {
        return a.revision == b.revision;
    }
};

// Writes snapshots into the entity index one at a time, keeping only the
// newest one waiting, deleting only what disappeared since the last write,
// and rebuilding from scratch on request. State on the main thread, the
// backend's calls on one worker. Failures are logged once each, without
// any title.
class SiriAudioIndex : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kSongsPerCall = 256;

    explicit SiriAudioIndex(std::unique_ptr<EntityIndexBackend> backend, QObject *parent = nullptr);
    ~SiriAudioIndex() override;

    // Hands a snapshot over; returns at once.
    void schedule(SiriAudioIndexSnapshot snapshot);
    // Forces a full rebuild of the newest snapshot and ends when nothing is
    // left to write, with the last write's failure if it failed.
    QCoro::Task<Result<void>> reindex(SiriAudioIndexSnapshot snapshot);

    bool isWriting() const { return m_writing; }

Q_SIGNALS:
    // The write loop ended (every waiter has been answered); `wrote` when a
    // pass called the backend, not when every snapshot was already written.
    void idle(bool wrote);

private:
    QCoro::Task<> writePending();
    QCoro::Task<Result<void>> write(const SiriAudioIndexSnapshot &snapshot);
    QCoro::Task<Result<void>> onWorker(std::function<Result<void>(EntityIndexBackend &)> call);

    std::unique_ptr<EntityIndexBackend> m_backend;
    std::optional<SiriAudioIndexSnapshot> m_pending;
    bool m_forceRebuild = false;
    QList<std::shared_ptr<QPromise<Result<void>>>> m_waiters;
    std::optional<SiriAudioIndexSnapshot> m_indexed;
    bool m_writing = false;
    SerialExecutor m_worker {-1};
};

// Hands the shared model's snapshot to the index 0.5 s after the last change
// of its revision, while the main window is shown.
class SiriAudioIndexScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr double kQuietSeconds = 0.5;

    SiriAudioIndexScheduler(
        MusicLibrary &library, SiriAudioIndex &index, PlayerClock &clock, QObject *parent = nullptr);
    ~SiriAudioIndexScheduler() override;

    // Shown: a wait starts; hidden: the running wait is cancelled.
    void setVisible(bool visible);

private:
    void libraryChanged();
    void restartWait();

    MusicLibrary &m_library;
    SiriAudioIndex &m_index;
    PlayerClock &m_clock;
    // Nothing until a change or the end of the first wait makes one.
    std::optional<SiriAudioIndexSnapshot> m_snapshot;
    std::unique_ptr<PlayerTimer> m_wait;
    bool m_visible = false;
};

} // namespace velmo
