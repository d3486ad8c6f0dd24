// The settings store under a playing player: the session saved every 5 s of
// playback beside a full listening history (25,000 events, 1,000 tracks with
// play counts), and the whole history saved after each counted listen (one
// every 4 minutes). Prints the time each save spends on the main thread and
// the bytes written. The goals: a session save under 1 ms on the main thread
// and under 64 KiB written for it.
//
// velmo_bench_settings_store [MINUTES]
#include "platform/user_defaults.h"
#include "tests/playback/listening_history_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmo;

namespace {

constexpr int kSessionSaveSeconds = 5;
constexpr int kTrackSeconds = 240;

// Bytes the process has handed to write calls so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

struct Timings {
    std::vector<double> milliseconds;

    template<typename Work> void measure(Work work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    void print(const char *what) const
    {
        double total = 0;
        for (const double each : milliseconds)
            total += each;
        std::printf("%s: %zu, main-thread time per save %.3f ms on average, %.3f ms at most\n", what,
            milliseconds.size(), total / double(milliseconds.size()),
            *std::max_element(milliseconds.begin(), milliseconds.end()));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    MacPlaybackPersistence persistence(defaults);
    int listens = 0;
    persistence.saveListening(test::playCounts(listens), test::lastPlayed(listens), test::listeningEvents(listens));
    if (!defaults.synchronize())
        return 1;

    Timings sessionSaves;
    Timings listeningSaves;
    qint64 total = 0;
    qint64 sessionOnly = 0; // bytes of the ticks that saved the session alone
    int sessionOnlyTicks = 0;
    for (int second = kSessionSaveSeconds; second <= minutes * 60; second += kSessionSaveSeconds) {
        const qint64 before = bytesWritten();
        const MacPlaybackSession session = test::sessionAt(second);
        sessionSaves.measure([&] { persistence.saveSession(session); });
        const bool listened = second % kTrackSeconds == 0;
        if (listened) {
            ++listens;
            const PlayCountMap counts = test::playCounts(listens);
            const LastPlayedMap times = test::lastPlayed(listens);
            const QList<MacListeningEvent> events = test::listeningEvents(listens);
            listeningSaves.measure([&] { persistence.saveListening(counts, times, events); });
        }
        // Saves are seconds apart: each is written on its own, as the store
        // writes it a second later.
        if (!defaults.synchronize())
            return 1;
        const qint64 written = bytesWritten() - before;
        total += written;
        if (!listened) {
            sessionOnly += written;
            ++sessionOnlyTicks;
        }
    }

    std::printf("%d minutes of playback beside 25,000 listening events\n", minutes);
    sessionSaves.print("session saves");
    if (!listeningSaves.milliseconds.empty())
        listeningSaves.print("listening-history saves");
    std::printf("bytes written per session save: %.1f KiB\n", double(sessionOnly) / sessionOnlyTicks / 1024);
    std::printf("bytes written per minute of playback: %.1f KiB\n", double(total) / minutes / 1024);
    return 0;
}
