// The listening analytics over the large library (bench::makeLargeLibrary:
// 100,000 tracks) and the player's cap of 25,000 listens spread over 365
// days: the snapshot's build (median and p95 of 20; goal: median within
// 100 ms), the page's first frame (goal: within 300 ms), a new listen to the
// frame that shows it (goal: within 150 ms), the snapshots built for that
// one change (goal: 1), and opening the songs' details to their frame.
// Needs a display with OpenGL:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_analytics
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/hub/mac_analytics_view_model.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QUuid>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>
#include <memory>

// Times how the analytics model and its page cope with a full listening history. The same
// generated events are first fed straight to the snapshot builder, then stored so that a player
// and the page's model work from them. From there each step follows one pattern: arm the frame
// watch, make the change, and wait until a frame drawn from the changed scene has been swapped.
// The figures are printed and not judged, so a missed goal still ends with exit code 0; 1 means
// that a step failed or timed out, and 2 that there is no usable display.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AIHubPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_HubPlugin)

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::waitFor;

constexpr int kListens = 25000;
constexpr int kDays = 365;

// Listens of every 7th track or so, one every 365 × 24 / 25,000 hours,
// oldest first, as the player appends them.
QList<MacListeningEvent> listens(const QList<MacTrack> &tracks, Date now)
{
    // Needs at least 7 tracks, since size() / 7 is a divisor. With 100,000 tracks that is 14,285
    // slots: listen 1 takes slot 7,919 and so track 55,433, listen 2 slot 1,553 and track 10,871.
    // 7,919 shares no factor with 14,285, so every slot is used once before listen 14,285 starts
    // the round again.
    QList<MacListeningEvent> events;
    events.reserve(kListens);
    // 365 × 86,400 / 25,000 gives 1,261.44 seconds, about 21 minutes, between listens.
    const double spacing = kDays * 86400.0 / kListens;
    for (int i = 0; i < kListens; ++i) {
        const MacTrack &track = tracks[(qsizetype(i) * 7919) % (tracks.size() / 7) * 7];
        MacListeningEvent event;
        event.id = QUuid::createUuid();
        event.trackID = track.libraryID;
        event.title = track.descriptor.title;
        event.artist = track.descriptor.artist;
        event.albumTitle = track.descriptor.album;
        event.durationSeconds = track.descriptor.durationSeconds;
        // Listen 0 falls exactly 365 days before now and the last one 1,261.44 seconds before it,
        // so no listen lies in the future.
        event.playedAt = now.addingSeconds(-kDays * 86400.0 + spacing * i);
        events.append(event);
    }
    return events;
}

// Counts the frames swapped after `armed` whose scene was taken after it.
struct FrameWatch {
    explicit FrameWatch(QQuickWindow &window)
    {
        // The direct connections run these handlers on the thread that emits the signals, which
        // can be the render thread; that is why the three flags are atomic. A queued handler would
        // run later and could credit a frame to the wrong change.
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] {
                if (armed)
                    synced = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                // A frame synchronized before arm() leaves synced false, so its swap is ignored
                // even when it comes after arm().
                if (synced)
                    swapped = true;
            },
            Qt::DirectConnection);
    }
    void arm()
    {
        // synced is cleared before swapped: a swap handled between the two lines then finds synced
        // false and cannot mark the new wait as done.
        synced = false;
        swapped = false;
        armed = true;
    }
    std::atomic<bool> armed = false;
    std::atomic<bool> synced = false;
    std::atomic<bool> swapped = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;
    const test::ScopedTempHome home;

    bench::MainWindowScreen s;
    s.library.setTracks(bench::makeLargeLibrary());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const Date now = Date::now();
    const QList<MacListeningEvent> events = listens(s.library.tracks(), now);
    out << "library: " << s.library.tracks().size() << " tracks, " << events.size() << " listens over " << kDays
        << " days" << Qt::endl;

    QList<double> builds;
    qint64 heard = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Every run gets the same events, zone and now, so the 20 times measure the same work. The
        // clock is read while the snapshot is still alive, which leaves its destruction out of the
        // figure.
        const auto snapshot = MacListeningAnalyticsSnapshot::build(events, s.library.tracks(), zone, now, 14);
        builds << clock.nsecsElapsed() / 1e6;
        heard = snapshot.heardTrackCount;
    }
    out << "snapshot build (20 runs, " << heard << " tracks heard): median " << ms(bench::percentile(builds, 0.5))
        << ", p95 " << ms(bench::percentile(builds, 0.95)) << Qt::endl;

    // The player over the stored listens.
    MacPlaybackPersistence persistence(s.defaults);
    // Stored before the player is made, so the history is already in place when the player is
    // given this persistence.
    persistence.saveListening({}, {}, events);
    OfflineAudioOutput output;
    // The player and the model share this clock, started at the same now the listens were spread
    // from. The model gets only a raw pointer, so this shared pointer has to outlive it.
    auto clock = std::make_shared<test::ManualPlayerClock>(now);
    DesktopPlayer player(
        std::make_unique<AudioEngine>(output), persistence, s.preferences, DesktopPlayer::defaultShuffle(), clock);

    QQuickWindow window;
    window.resize(1280, 900);
    int frames = 0;
    if (!bench::showAndWaitForFirstFrame(window, frames))
        return 1;
    FrameWatch watch(window);

    QQmlComponent component(&s.engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Hub/MacAnalyticsView.qml")));
    // Started after the component is constructed, so loading the QML is not part of the first
    // frame's time.
    QElapsedTimer first;
    first.start();
    MacAnalyticsViewModel model({&s.library, &player, &s.defaults, clock.get(), zone});
    // The pointer owns the page; setParentItem below only places it in the scene. Being declared
    // after the model, the page is also destroyed before it on an early return.
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}}));
    auto *page = qobject_cast<QQuickItem *>(made.get());
    if (!page) {
        QTextStream(stderr) << "The page could not be made: " << component.errorString() << Qt::endl;
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    const double own = first.nsecsElapsed() / 1e6;
    // Armed once the page is in the window, so a frame of the still empty window cannot end the
    // wait.
    watch.arm();
    if (!waitFor([&] { return watch.swapped && findItem(page, QStringLiteral("analytics.pulse.total")); }, 30000)) {
        QTextStream(stderr) << "The page never showed its total." << Qt::endl;
        return 1;
    }
    out << "first frame: " << ms(first.nsecsElapsed() / 1e6) << " (the model and the page made: " << ms(own) << ")"
        << Qt::endl;
    // The condition never holds, so this just lets 500 ms pass before the listens are timed.
    waitFor([] { return false; }, 500);

    QList<double> listenFrames;
    QList<double> counting;
    QList<int> perChange;
    // At the player's cap the total stays; today's count grows.
    const auto today = [&model] { return model.snapshot().dailyActivity.last().listenCount; };
    for (int i = 0; i < 10; ++i) {
        const int before = model.snapshotBuilds();
        const qint64 expected = today() + 1;
        QElapsedTimer listen;
        listen.start();
        // Arming before the change is enough: the scene is synchronized while the main thread
        // waits, so not in the middle of recordPlay.
        watch.arm();
        player.recordPlay(s.library.tracks()[i * 3], clock->now());
        // The player's own part: its counts and the 25,000 listens saved.
        counting << listen.nsecsElapsed() / 1e6;
        // Read right after recordPlay returns, so it counts the snapshots built during that call.
        perChange << model.snapshotBuilds() - before;
        // The frame alone is not enough, as anything may cause one; the count must have grown by
        // one as well.
        if (!waitFor([&] { return watch.swapped && today() == expected; }, 5000)) {
            QTextStream(stderr) << "The new listen never showed." << Qt::endl;
            return 1;
        }
        listenFrames << listen.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 100);
    }
    out << "a new listen to its frame (10): median " << ms(bench::percentile(listenFrames, 0.5)) << ", max "
        << ms(*std::max_element(listenFrames.begin(), listenFrames.end()))
        << " (of which the player counting and saving it, with the page's new snapshot: median "
        << ms(bench::percentile(counting, 0.5)) << ")" << Qt::endl;
    out << "snapshots built per change:";
    for (const int count : perChange)
        out << " " << count;
    out << Qt::endl;

    QElapsedTimer sheet;
    sheet.start();
    watch.arm();
    model.openInsight(QStringLiteral("songsHeard"));
    if (!waitFor([&] { return watch.swapped && model.insightSheet(); }, 10000)) {
        QTextStream(stderr) << "The songs' details never showed." << Qt::endl;
        return 1;
    }
    out << "opening the songs' details to their frame: " << ms(sheet.nsecsElapsed() / 1e6) << Qt::endl;
    // The page goes before the model it shows, and the window gets 300 ms to handle the removal.
    made.reset();
    waitFor([] { return false; }, 300);
    return 0;
}
