/*
 * Keeps an index of sonic signatures in memory, answers similarity and tempo questions from it,
 * and fills it by analysing tracks in coroutines. The constructor starts reading the store on a
 * serial worker, and both passes wait for that read before they look at the index. Each pass takes
 * one track at a time, asks pauseWait before each analysis, and saves once at its end if anything
 * changed. The service may be destroyed while a coroutine is suspended, so the passes hold a
 * QPointer to it and check that before using members again.
 */
#include "velmo/radio/local_sonic_service.h"

#include "platform/app_paths.h"
#include "platform/bookmark.h"
#include "velmo/library/music_library.h"
#include "velmo/radio/sonic_network.h"
#include "velmo/radio/tempo_estimator.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace velmo {

namespace {

std::shared_ptr<const SonicModel> loadModel(const QString &path)
{
    auto network = SonicNetwork::read(path);
    if (!network.ok())
        return nullptr;
    return std::shared_ptr<const SonicModel>(std::move(*network));
}

std::optional<QString> resolve(const Track &track)
{
    if (!track.bookmark)
        return std::nullopt;
    const Result<QString> path = Bookmark::resolve(*track.bookmark);
    return path.ok() ? std::optional(*path) : std::nullopt;
}

QCoro::Task<> yieldOnce()
{
    // Even a sleep of zero goes through the event loop, so other events get their turn between two
    // tracks.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
}

} // namespace

QString LocalSonicService::modelFolder()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/models");
}

QString LocalSonicService::defaultModelPath()
{
    return modelFolder() + QLatin1Char('/') + QLatin1String(kModelFileName);
}

LocalSonicService::LocalSonicService(QObject *parent) : LocalSonicService(Options {}, parent)
{ }

// Later initialisers read m_available and m_ownClock, so the class must declare these two before
// m_analyzer and m_clock.
LocalSonicService::LocalSonicService(Options options, QObject *parent)
    : SonicService(parent),
      // An unreadable model still counts: the passes run and find nothing.
      m_available(QFileInfo(options.modelPath).isFile()),
      m_ownClock(options.clock ? nullptr : std::make_unique<SystemPlayerClock>()),
      m_clock(options.clock ? options.clock : m_ownClock.get()),
      m_analyzer(m_available ? loadModel(options.modelPath) : nullptr),
      m_store(std::make_shared<SonicStore>(options.storePath)),
      m_storeWorker(std::make_shared<SerialExecutor>())
{
    // Hundreds of megabytes for a large library: read on the worker, the
    // index fills when the read ends.
    [](QPointer<LocalSonicService> self, std::shared_ptr<SonicStore> store,
        std::shared_ptr<SerialExecutor> worker) -> QCoro::Task<> {
        // What the coroutine needs comes in as parameters, which live in its frame; captures would
        // die with the lambda at the end of the statement. The job holds the store by shared
        // pointer, so it doesn't depend on the service.
        QCoro::Task<std::vector<SonicSignature>> reading = worker->run([store] { return store->load(); });
        const std::vector<SonicSignature> loaded = co_await reading;
        if (!self)
            co_return;
        self->m_index.fill(loaded);
        // Set after the index is filled and before the signal, so whoever sees the flag or wakes
        // on `loaded` finds the full index.
        self->m_loaded = true;
        self->setAnalyzedCount(int(self->m_index.signatures.size()));
        Q_EMIT self->indexChanged();
        Q_EMIT self->loaded();
    }(this, m_store, m_storeWorker);
}

LocalSonicService::~LocalSonicService()
{
    m_storeWorker->waitForDone();
}

QCoro::Task<> LocalSonicService::waitLoaded()
{
    // The signal comes once, so a caller arriving after it would wait forever without this check.
    if (m_loaded)
        co_return;
    auto done = qCoro(this, &LocalSonicService::loaded);
    co_await done;
}

QList<Track> LocalSonicService::similarTracks(const Track &seed, int limit, const MusicLibrary &library) const
{
    return similarTracks(seed.id, limit, library.tracks());
}

QList<Track> LocalSonicService::similarTracks(const QUuid &trackID, int limit, const QList<Track> &tracks) const
{
    const QList<QUuid> ids = m_index.nearest(trackID, limit);
    if (ids.isEmpty())
        return {};
    // Points into `tracks`, which outlives this call; for a repeated id the first track counts.
    // The result keeps the order of `ids`, and ids without a track are dropped, so it can be
    // shorter than the list of neighbours.
    QHash<QUuid, const Track *> byID;
    for (const Track &track : tracks)
        if (!byID.contains(track.id))
            byID.insert(track.id, &track);
    QList<Track> out;
    for (const QUuid &id : ids)
        if (const Track *track = byID.value(id))
            out.append(*track);
    return out;
}

std::optional<double> LocalSonicService::tempo(const QUuid &trackID) const
{
    const auto found = m_index.signatures.constFind(trackID);
    // The comparisons are negated so that NaN is rejected too; a plain "less than" would let it
    // through.
    if (found == m_index.signatures.cend() || !found->bpm || !found->bpmConfidence
        || !(*found->bpmConfidence >= kDisplayConfidence) || !(*found->bpm > 0))
        return std::nullopt;
    return double(TempoEstimator::fold(*found->bpm));
}

// True means the caller may go on: the service still exists and nothing was cancelled. `self`
// comes first in the loop condition because the service may have gone during the sleep, and
// m_shouldPause with it.
QCoro::Task<bool> LocalSonicService::pauseWait(CancellationToken cancel)
{
    const QPointer<LocalSonicService> self(this);
    while (self && m_shouldPause && m_shouldPause()) {
        if (cancel.isCancelled())
            co_return false;
        QCoro::Task<bool> sleep = m_clock->wait(kPauseSeconds, cancel);
        if (!co_await sleep)
            co_return false;
    }
    co_return self && !cancel.isCancelled();
}

QCoro::Task<> LocalSonicService::save()
{
    // The copy is made before the worker starts, so the index can change during the write without
    // the worker seeing it.
    std::vector<SonicSignature> all = m_index.all();
    QCoro::Task<bool> saving = m_storeWorker->run([store = m_store, all = std::move(all)] { return store->save(all); });
    co_await saving;
}

void LocalSonicService::store(SonicSignature signature)
{
    // Taken before the signature is moved from.
    const QUuid id = signature.trackID;
    m_index.signatures.insert(id, std::move(signature));
    Q_EMIT indexChanged();
}

QCoro::Task<> LocalSonicService::analyzeLibrary(QList<Track> tracks, CancellationToken cancel)
{
    if (!m_available || m_analyzing)
        co_return;
    const QPointer<LocalSonicService> self(this);
    // Set before the first suspension, so a second call is turned away even while this one still
    // waits for the store.
    setAnalyzing(true);
    QCoro::Task<> loading = waitLoaded();
    co_await loading;
    bool added = false;
    for (const Track &track : std::as_const(tracks)) {
        if (!self)
            co_return;
        // This relies on the wait above: with the index not yet filled, tracks already in the
        // store would be analysed again.
        if (m_index.signatures.contains(track.id))
            continue;
        QCoro::Task<bool> pause = pauseWait(cancel);
        // Leaves the loop instead of returning, so that after a cancellation the signatures
        // already added are still saved.
        if (!co_await pause || !self)
            break;
        const auto path = resolve(track);
        if (!path)
            continue;
        QCoro::Task<std::optional<SonicSignature>> analysis = m_analyzer.analyze(*path, track.id, cancel);
        std::optional<SonicSignature> signature = co_await analysis;
        if (!self)
            co_return;
        // A result that arrives after cancellation is dropped; the next pauseWait then ends the
        // loop.
        if (signature && !cancel.isCancelled()) {
            store(std::move(*signature));
            added = true;
            setAnalyzedCount(int(m_index.signatures.size()));
        }
        QCoro::Task<> turn = yieldOnce();
        co_await turn;
    }
    if (!self)
        co_return;
    // Every save hands over the whole index, so it is done once per pass and not per track.
    if (added) {
        QCoro::Task<> saving = save();
        co_await saving;
    }
    if (self)
        setAnalyzing(false);
}

QCoro::Task<> LocalSonicService::backfillTempo(QList<Track> tracks, CancellationToken cancel)
{
    if (!m_available)
        co_return;
    const QPointer<LocalSonicService> self(this);
    QCoro::Task<> loading = waitLoaded();
    co_await loading;
    // The ids are collected first because store() changes the hash, and an iterator could not be
    // kept across the suspensions. A signature without an auxVersion counts as a candidate as
    // well.
    QList<QUuid> candidates;
    for (auto it = m_index.signatures.cbegin(); it != m_index.signatures.cend(); ++it)
        if (it->auxVersion != std::optional<qint64>(1))
            candidates.append(it.key());
    if (candidates.isEmpty())
        co_return;
    QHash<QUuid, Track> byID;
    for (const Track &track : std::as_const(tracks))
        if (!byID.contains(track.id))
            byID.insert(track.id, track);
    bool changed = false;
    for (const QUuid &id : std::as_const(candidates)) {
        QCoro::Task<bool> pause = pauseWait(cancel);
        if (!co_await pause || !self)
            break;
        const auto track = byID.constFind(id);
        if (track == byID.cend())
            continue;
        const auto path = resolve(*track);
        if (!path)
            continue;
        QCoro::Task<std::optional<SonicTempo>> analysis = m_analyzer.analyzeTempo(*path, cancel);
        const std::optional<SonicTempo> tempo = co_await analysis;
        if (!self)
            co_return;
        // Without a tempo the auxVersion stays as it is, so a later pass tries the track again.
        // The id is looked up once more because the index may have changed during the analysis.
        if (!tempo || cancel.isCancelled() || !m_index.signatures.contains(id))
            continue;
        // Read after the analysis and not before, so that only the tempo fields and the version
        // differ from what the index holds now.
        SonicSignature signature = m_index.signatures.value(id);
        signature.bpm = tempo->bpm;
        signature.bpmConfidence = tempo->confidence;
        signature.auxVersion = 1;
        store(std::move(signature));
        changed = true;
        QCoro::Task<> turn = yieldOnce();
        co_await turn;
    }
    if (self && changed) {
        QCoro::Task<> saving = save();
        co_await saving;
    }
}

void LocalSonicService::setAnalyzing(bool analyzing)
{
    if (m_analyzing == analyzing)
        return;
    m_analyzing = analyzing;
    Q_EMIT analyzingChanged();
}

void LocalSonicService::setAnalyzedCount(int count)
{
    if (m_analyzedCount == count)
        return;
    m_analyzedCount = count;
    Q_EMIT analyzedCountChanged();
}

} // namespace velmo
