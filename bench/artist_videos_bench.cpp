// The artist video service over a cache of 10,000 artists, with lookups that
// answer at once: a refresh with the 10,000 names (200 of them due, their
// videos 40 days old), then the processing of those 200, each rewriting
// videos.json.
//
// Prints the main thread's time for the refresh and its longest stall while
// the artists are processed (the longest gap between ticks of a 1 ms timer).
// Goals: the refresh within 50 ms, no stall over 8 ms.
#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/library/name_keys.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace velmo;

namespace {

// Measures how long the artist video service holds up the main thread when it works on a large
// cache. A folder with videos.json and one thumbnail per artist is written first, so the service
// loads it as it would after earlier use. Then refresh is timed by itself, and a fast timer looks
// for gaps while the due artists are worked through one after another. The fetcher answers without
// any network, which leaves the service's own work in the figures. The exit code depends on the
// number of stored artists, not on the goals.
constexpr int kArtists = 10'000;
constexpr int kDue = 200;
constexpr double kDay = 86'400;

QByteArray thumbnail()
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(160, 60, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Stands in for the online lookup. The coroutine awaits nothing, so it finishes without waiting,
// and it echoes the artist it was asked for with one fixed video and the same thumbnail bytes each
// time.
class AnswersAtOnce final : public MacArtistVideoFetching {
public:
    explicit AnswersAtOnce(QByteArray thumbnail) : m_thumbnail(std::move(thumbnail)) { }

    QCoro::Task<Answer> fetchVideo(QString artist, NetworkCall) override
    {
        co_return Answer {MacArtistVideoFetchResult {artist, QStringLiteral("NEWVIDEO001"),
                              artist + QStringLiteral(" - Song (Official Music Video)"), m_thumbnail},
            false};
    }

private:
    QByteArray m_thumbnail;
};

QString artistName(int index)
{
    // Pads to five digits, so index 7 becomes "Bench Artist 00007".
    return QStringLiteral("Bench Artist %1").arg(index, 5, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("ArtistVideos"));
    QDir().mkpath(folder);
    const QByteArray image = thumbnail();

    // The cache: every artist found, the first kDue of them 40 days ago.
    const Date now = Date::now();
    MacArtistVideoService::State state;
    QStringList names;
    for (int i = 0; i < kArtists; ++i) {
        const QString name = artistName(i);
        const QString key = name.toLower();
        const QString file = stableFileKey(key) + QStringLiteral(".jpg");
        // The first 200 entries are 40 days old, past the 30 days handed to the service below, and
        // so come due; the other 9,800 are one day old and stay fresh. The video ids repeat every
        // 1,000 artists, but the keys are unique.
        state.videos.insert(key,
            {name, QStringLiteral("OLDVIDEO%1").arg(i % 1000, 3, 10, QLatin1Char('0')),
                name + QStringLiteral(" - Song"), file, now.addingSeconds(-(i < kDue ? 40 : 1) * kDay)});
        QFile thumbnailFile(folder + QLatin1Char('/') + file);
        if (!thumbnailFile.open(QIODevice::WriteOnly) || thumbnailFile.write(image) != image.size()) {
            std::fprintf(stderr, "could not write the thumbnails\n");
            return 1;
        }
        names.append(name);
    }
    {
        // The block closes the file at its end, so that all of videos.json is on disk before the
        // service reads it.
        QFile cache(folder + QStringLiteral("/videos.json"));
        if (!cache.open(QIODevice::WriteOnly) || cache.write(state.encoded()) < 0) {
            std::fprintf(stderr, "could not write videos.json\n");
            return 1;
        }
        std::printf("videos.json: %lld artists, %.1f MB\n", qlonglong(kArtists), double(cache.size()) / 1e6);
    }

    // The settings live in the temporary folder too, so the run does not touch the user's own.
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    OnlineFeatures online(defaults);
    SystemPlayerClock clock;
    NetworkSession session(online, clock);
    QElapsedTimer timer;
    timer.start();
    // The clock, the online switch and the session are declared earlier and so outlive the service
    // that uses them.
    MacArtistVideoService service({folder, [&clock] { return clock.now(); }, 30 * kDay, kDay, 0.01},
        std::make_unique<AnswersAtOnce>(image), session);
    std::printf("creation (reads the file, tests every thumbnail): %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);
    // If entries were lost in loading, the refresh would be timed over a smaller cache, so the run
    // stops here.
    if (service.videos().size() != kArtists) {
        std::fprintf(stderr, "the cache did not load: %lld videos\n", qlonglong(service.videos().size()));
        return 1;
    }

    // The longest gap between ticks of a 1 ms timer while artists are processed.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // A coarse timer may fire late by design, which would look like a stall.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The gap includes the timer's own interval, so an idle main thread already shows about 1
        // ms.
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.start();
    });

    int stored = 0;
    QObject::connect(&service, &MacArtistVideoService::videosChanged, [&] { ++stored; });
    timer.start();
    service.refresh(names, true);
    const double refreshTime = double(timer.nsecsElapsed()) / 1e6;
    // The artist being worked on is counted beside the queue: 199 waiting and one in work make
    // 200.
    const qsizetype queued = service.queuedArtists().size() + (service.isWorking() ? 1 : 0);

    timer.start();
    sinceTick.start();
    ticker.start();
    QEventLoop untilDone;
    // Connected before the check below, with no events handled in between, so the end of the work
    // cannot slip past unnoticed.
    QObject::connect(&service, &MacArtistVideoService::isWorkingChanged, &untilDone, [&] {
        if (!service.isWorking())
            untilDone.quit();
    });
    // If the work is already over, no further signal would come and the loop would never quit.
    if (service.isWorking())
        untilDone.exec();
    ticker.stop();
    const double processTime = double(timer.nsecsElapsed()) / 1e6;
    const double stall = double(longestGap) / 1e6;

    std::printf("refresh of %lld names: %.2f ms, %lld artists due (goal < 50 ms)\n", qlonglong(names.size()),
        refreshTime, qlonglong(queued));
    // The 0.01 repeats the pause given to the service above; change both together.
    std::printf("processing: %d artists stored in %.1f s (pause %.2f s), videos.json rewritten each time\n", stored,
        processTime / 1000, 0.01);
    std::printf("longest main-thread stall while processing: %.2f ms (goal < 8 ms)\n", stall);
    const bool met = refreshTime < 50 && stall < 8;
    std::printf("%s\n", met ? "goals met" : "goals missed");
    // Counts videosChanged signals, so success needs exactly one for each of the 200 due artists.
    return stored == kDue ? 0 : 1;
}
