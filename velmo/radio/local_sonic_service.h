#pragma once

#include "platform/async.h"
#include "platform/player_clock.h"
#include "velmo/radio/similarity_index.h"
#include "velmo/radio/sonic_analyzer.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/radio/sonic_store.h"

#include <memory>
#include <optional>

namespace velmo {

// The sonic analysis of this machine: the music-tagging network read from
// the models folder, the signatures in "sonic.json", the background passes
// and the answers drawn from them.
class LocalSonicService final : public SonicService {
    Q_OBJECT
    Q_PROPERTY(bool analyzing READ analyzing NOTIFY analyzingChanged)
public:
    static constexpr auto kModelFileName = "MSD_musicnn.vmodel";
    static constexpr double kPauseSeconds = 2;
    static constexpr float kDisplayConfidence = 0.5f;

    struct Options {
        QString modelPath = defaultModelPath();
        // Nothing: the signatures live in memory only.
        std::optional<QString> storePath = SonicStore::defaultPath();
        // The pause's clock; nothing means the system's.
        PlayerClock *clock = nullptr;
    };

    static QString modelFolder();
    static QString defaultModelPath();

    explicit LocalSonicService(QObject *parent = nullptr);
    explicit LocalSonicService(Options options, QObject *parent = nullptr);
    ~LocalSonicService() override;

    bool isAvailable() const override { return m_available; }
    int analyzedCount() const override { return m_analyzedCount; }
    bool analyzing() const { return m_analyzing; }
    // Whether "sonic.json" has been read; the index is empty until then.
    bool isLoaded() const { return m_loaded; }
    const SimilarityIndex &index() const { return m_index; }

    QList<Track> similarTracks(const Track &seed, int limit, const MusicLibrary &library) const override;
    // The same among the given tracks (the first of a repeated id).
    QList<Track> similarTracks(const QUuid &trackID, int limit, const QList<Track> &tracks) const;
    QList<QUuid> similarTrackIDs(const QUuid &trackID, int limit) const { return m_index.nearest(trackID, limit); }
    std::optional<double> tempo(const QUuid &trackID) const override;

    void setShouldPauseAnalysis(std::function<bool()> predicate) override { m_shouldPause = std::move(predicate); }
    QCoro::Task<> analyzeLibrary(QList<Track> tracks, CancellationToken cancel) override;
    QCoro::Task<> backfillTempo(QList<Track> tracks, CancellationToken cancel) override;

Q_SIGNALS:
    void analyzingChanged();
    void loaded();

private:
    QCoro::Task<> waitLoaded();
    // False when the pass is to finish.
    QCoro::Task<bool> pauseWait(CancellationToken cancel);
    QCoro::Task<> save();
    void store(SonicSignature signature);
    void setAnalyzing(bool analyzing);
    void setAnalyzedCount(int count);

    bool m_available = false;
    std::unique_ptr<PlayerClock> m_ownClock;
    PlayerClock *m_clock = nullptr;
    SonicAnalyzer m_analyzer;
    // Reads and writes "sonic.json" off the main thread, in order.
    std::shared_ptr<SonicStore> m_store;
    std::shared_ptr<SerialExecutor> m_storeWorker;
    SimilarityIndex m_index;
    bool m_loaded = false;
    bool m_analyzing = false;
    int m_analyzedCount = 0;
    std::function<bool()> m_shouldPause;
};

} // namespace velmo
