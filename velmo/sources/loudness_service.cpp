#include "velmo/sources/loudness_service.h"

#include "platform/app_paths.h"
#include "platform/bookmark.h"
#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "velmo/sources/loudness_analyzer.h"

#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace velmo {

namespace {

using MeasureResult = std::optional<LoudnessAnalyzer::Result>;

// Background measurements yield to playback and to the interface: the worker
// threads run only on processor time nothing else wants (per thread on Linux).
void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (!lowered) {
        const sched_param idle {};
        if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
            setpriority(PRIO_PROCESS, id_t(gettid()), 19);
        lowered = true;
    }
}

// Waits while `shouldPause` answers true, asking again at every interval;
// returns early when `cancel` fires. Touches nothing of the service, which
// may be gone when a timer fires.
QCoro::Task<> waitWhilePaused(std::function<bool()> shouldPause, CancellationToken cancel)
{
    while (shouldPause && shouldPause()) {
        if (cancel.isCancelled())
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(LoudnessService::kPausePollInterval);
        // Cancelling cuts the sleep short; the call is dropped with the timer.
        const auto wake = cancel.onCancel([&timer] {
            QMetaObject::invokeMethod(
                &timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
        });
        co_await timer;
    }
}

// A resolving bookmark and no stored gain.
bool needsMeasurement(const Track &track, const LoudnessMap &gains, const Bookmark::Resolver &resolver)
{
    if (gains.contains(Json::uuidText(track.id)) || !track.bookmark)
        return false;
    return resolver.resolve(*track.bookmark).ok();
}

} // namespace

struct LoudnessService::Measurement {
    QString key;
    QString path;
    bool accessGranted = false;
    QFuture<MeasureResult> result;
    // Cancels this measurement when the pass or the service is cancelled.
    std::shared_ptr<void> passLink;
    std::shared_ptr<void> shutdownLink;
};

LoudnessService::LoudnessService(UserDefaults &defaults, QObject *parent) : LoudnessService(defaults, {}, parent)
{ }

LoudnessService::LoudnessService(UserDefaults &defaults, Options options, QObject *parent)
    : QObject(parent),
      m_defaults(defaults),
      m_directory(options.directory.isEmpty() ? AppPaths::applicationSupportDirectory() : options.directory),
      m_gainsFile(QString()),
      m_lufsFile(QString()),
      m_workers(std::make_unique<QThreadPool>())
{
    if (!QDir().mkpath(m_directory))
        m_directory = QDir::tempPath();
    m_gainsFile = LenientJsonFile(filePath(QString::fromLatin1(kGainsFileName)));
    m_lufsFile = LenientJsonFile(filePath(QString::fromLatin1(kLufsFileName)));
    m_enabled = m_defaults.boolValue(QString::fromLatin1(kEnabledKey)).value_or(true);
    m_gains = load(m_gainsFile);
    m_lufs = load(m_lufsFile);
    // A damaged file is replaced (after being put aside) by the next pass with work.
    m_unsaved = m_gainsFile.isDamaged() || m_lufsFile.isDamaged();

    m_concurrentMeasurements = options.concurrentMeasurements > 0 ? options.concurrentMeasurements
                                                                  : std::max(1, QThread::idealThreadCount() / 2);
    m_workers->setMaxThreadCount(m_concurrentMeasurements);
}

LoudnessService::~LoudnessService()
{
    m_shutdown.cancel();
    m_workers->waitForDone();
}

void LoudnessService::setEnabled(bool enabled)
{
    m_defaults.set(QString::fromLatin1(kEnabledKey), enabled);
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

float LoudnessService::gain(const QUuid &trackID) const
{
    if (!m_enabled)
        return 0;
    return float(m_gains.value(Json::uuidText(trackID), 0.0));
}

QString LoudnessService::filePath(const QString &name) const
{
    return QDir(m_directory).filePath(name);
}

QCoro::Task<void> LoudnessService::analyzeLibrary(QList<Track> tracks, CancellationToken cancel)
{
    if (m_analyzing)
        co_return;
    setAnalyzing(true);
    // The service may go while the pass waits; then the pass ends there.
    const QPointer<LoudnessService> self(this);

    // Every bookmark is resolved: off the main thread, which a large library
    // would hold for seconds.
    QFuture<QList<Track>> scan = QtConcurrent::run([tracks = std::move(tracks), gains = m_gains]() mutable {
        QList<Track> pending;
        const Bookmark::Resolver resolver;
        for (Track &track : tracks) {
            if (needsMeasurement(track, gains, resolver))
                pending.append(std::move(track));
        }
        return pending;
    });
    const QList<Track> pending = co_await scan;
    if (!self)
        co_return;
    if (pending.isEmpty()) {
        setAnalyzing(false);
        co_return;
    }
    // Measurements under way, oldest first; their results are stored in
    // the order of the tracks.
    std::deque<Measurement> running;
    auto finishOldest = [&](const MeasureResult &result) {
        Measurement &oldest = running.front();
        if (oldest.accessGranted)
            Bookmark::stopAccessing(oldest.path);
        if (result && !cancel.isCancelled())
            store(oldest.key, LoudnessAnalyzer::normalisationGain(*result), result->lufs);
        running.pop_front();
    };

    for (const Track &track : std::as_const(pending)) {
        co_await waitWhilePaused(m_shouldPauseAnalysis, cancel);
        if (!self)
            co_return;
        if (cancel.isCancelled())
            break;
        const Result<QString> path = Bookmark::resolve(*track.bookmark);
        if (!path)
            continue;
        running.push_back(startMeasurement(track, *path, cancel));
        // While the person uses the application one file at a time; all at
        // once when it is idle.
        const qsizetype width = m_shouldNarrowAnalysis && m_shouldNarrowAnalysis() ? 1 : m_concurrentMeasurements;
        m_widestRun = std::max(m_widestRun, int(running.size()));
        while (qsizetype(running.size()) >= width) {
            const MeasureResult result = co_await running.front().result;
            if (!self)
                co_return;
            finishOldest(result);
        }
        // Let the interface's work in between.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
    }
    while (!running.empty()) {
        const MeasureResult result = co_await running.front().result;
        if (!self)
            co_return;
        finishOldest(result);
    }

    saveIfChanged();
    setAnalyzing(false);
}

LoudnessService::Measurement LoudnessService::startMeasurement(
    const Track &track, const QString &path, const CancellationToken &cancel)
{
    Measurement measurement;
    measurement.key = Json::uuidText(track.id);
    measurement.path = path;
    measurement.accessGranted = Bookmark::startAccessing(path);
    auto own = std::make_shared<CancellationSource>();
    measurement.passLink = cancel.onCancel([own] { own->cancel(); });
    measurement.shutdownLink = m_shutdown.token().onCancel([own] { own->cancel(); });
    measurement.result = QtConcurrent::run(m_workers.get(), [path, token = own->token()] {
        lowerThisThreadsPriority();
        return LoudnessAnalyzer::measure(path, token);
    });
    return measurement;
}

void LoudnessService::store(const QString &key, double gain, double lufs)
{
    m_gains.insert(key, gain);
    m_unsaved = true;
    Q_EMIT gainsChanged();
    m_lufs.insert(key, lufs);
    Q_EMIT lufsChanged();
}

void LoudnessService::setAnalyzing(bool analyzing)
{
    if (m_analyzing == analyzing)
        return;
    m_analyzing = analyzing;
    Q_EMIT analyzingChanged();
}

LoudnessMap LoudnessService::load(LenientJsonFile &file)
{
    const std::optional<QJsonDocument> document = file.read();
    if (!document)
        return {};
    if (!document->isObject()) {
        file.markDamaged();
        return {};
    }
    LoudnessMap map;
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble()) {
            file.markDamaged();
            return {};
        }
        map.insert(it.key(), it.value().toDouble());
    }
    return map;
}

void LoudnessService::saveIfChanged()
{
    if (!m_unsaved)
        return;
    auto encode = [](const LoudnessMap &map) {
        QJsonObject object;
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), it.value());
        return Json::compact(object);
    };
    // Both are tried; what failed is written again at the end of the next pass with work.
    const bool gainsWritten = m_gainsFile.write(encode(m_gains));
    const bool lufsWritten = m_lufsFile.write(encode(m_lufs));
    m_unsaved = !(gainsWritten && lufsWritten);
}

} // namespace velmo
