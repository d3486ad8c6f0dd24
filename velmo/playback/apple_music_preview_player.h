#pragma once

#include "velmo/musicservice/apple_music_player.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

#include <qcoro/qcorotask.h>

namespace velmo {

class AudioEngine;
class AudioOutput;
class NetworkSession;

// The Apple Music player of the catalogue: it plays each song's preview. A
// preview is fetched through the session into a cache folder, named by the
// SHA-256 of its address (an address from an answer never reaches the
// decoder), and played on an engine and an output of its own, apart from
// the library's player. The next entry is fetched ahead; at a preview's end
// the queue moves on as the repeat and shuffle modes say, passing over an
// entry that cannot be fetched or decoded.
class AppleMusicPreviewPlayer final : public QObject, public AppleMusic::Player {
    Q_OBJECT
public:
    // The largest preview fetched, and the most the cache keeps [bytes].
    static constexpr qint64 kPreviewLimit = 16 * 1024 * 1024;
    static constexpr qint64 kCacheLimit = 200 * 1024 * 1024;

    // The cache folder under $XDG_CACHE_HOME.
    static QString standardCacheFolder();

    // `session` must outlive the player.
    AppleMusicPreviewPlayer(NetworkSession &session, std::unique_ptr<AudioOutput> output,
        QString cacheFolder = standardCacheFolder(), QObject *parent = nullptr);
    ~AppleMusicPreviewPlayer() override;

    const AppleMusic::Queue &queue() const override { return m_queue; }
    void setQueue(AppleMusic::Queue queue) override;
    void setAffectsListeningHistory(bool affects) override { m_queue.affectsListeningHistory = affects; }

    QCoro::Task<Result<void>> play() override;
    QCoro::Task<Result<void>> skipToNextEntry() override;
    QCoro::Task<Result<void>> skipToPreviousEntry() override;
    void pause() override;
    void stop() override;

    double playbackTime() const override;
    void setPlaybackTime(double seconds) override;

    AppleMusic::PlayerState state() const override { return m_state; }
    void setShuffleMode(AppleMusic::ShuffleMode mode) override
    {
        m_state.shuffleMode = mode;
        m_upNext.reset();
    }
    void setRepeatMode(AppleMusic::RepeatMode mode) override
    {
        m_state.repeatMode = mode;
        m_upNext.reset();
    }

    // The entry that plays or would play.
    qsizetype currentIndex() const { return m_current; }
    AudioEngine &engine() const { return *m_engine; }

private:
    // The preview of an entry in the cache, fetched when missing.
    QCoro::Task<Result<QString>> fetch(qsizetype index);
    // One preview into its file in the cache.
    QCoro::Task<Result<void>> download(QUrl address, QString path);
    // Loads an entry and plays it when `playing`.
    QCoro::Task<Result<void>> start(qsizetype index, bool playing);
    // The entry after the current one as the modes say, chosen once for
    // the current one; none at the end.
    std::optional<qsizetype> upNext();
    void moveTo(qsizetype index);
    void prefetch(qsizetype index);
    // At a preview's end.
    QCoro::Task<> advance();
    void trimCache(const QString &kept) const;

    NetworkSession &m_session;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<AudioEngine> m_engine;
    QString m_cacheFolder;
    AppleMusic::Queue m_queue;
    qsizetype m_current = 0;
    AppleMusic::PlayerState m_state;
    std::optional<std::optional<qsizetype>> m_upNext;
    // Entries played since the queue was set, for shuffling.
    QSet<qsizetype> m_played;
    // The previews being fetched, by their file.
    QSet<QString> m_fetching;
    // Raised with each new queue: work for an older one stops.
    quint64 m_queueGeneration = 0;

Q_SIGNALS:
    void fetchEnded();
};

} // namespace velmo
