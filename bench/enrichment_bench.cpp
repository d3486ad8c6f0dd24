// The automatic completion over a large library with lookups that answer at
// once: 100,000 tracks in 10,000 albums, of which 2,000 qualify (1,000
// without a cover, 1,000 with a track titled "Unknown"). Every track is
// matched at 0.9 and every album gets a 600 × 600 JPEG.
//
// Prints the selection time of `start()` over an already derived album
// list; a 200-album run with its time per album and the library's index
// saves and album derivations in it; and the service's own main-thread time
// per album (the main thread's processor time), from the same run over the
// same library whose index cannot be written, so that every library call it
// makes returns at once; then the index files written and the longest time
// the main thread did not answer. Goals: selection under 50 ms, the service's
// own work under 5 ms per album, no stall longer than a frame.
#include "bench/large_library.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/mac_auto_enrich_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>

using namespace velmo;

namespace {

class MatchEverything : public TrackIdentifier {
public:
    QCoro::Task<IdentifyOutcome> identify(QByteArray, NetworkCall) override
    {
        co_return IdentifyOutcome::match({QStringLiteral("Found Song"), QStringLiteral("Found Artist"),
            QStringLiteral("Found Album"), 2001, 0.9, QStringLiteral("rec")});
    }
};

class CoverForEverything : public ArtworkService::Lookup {
public:
    explicit CoverForEverything(QByteArray cover) : m_cover(std::move(cover)) { }
    QCoro::Task<std::optional<QByteArray>> bestArtwork(
        QString, QString, std::optional<qint64>, QStringList, CancellationToken) override
    {
        // A copy: QCoro moves from a plain member given to co_return.
        co_return std::optional<QByteArray>(m_cover);
    }

private:
    QByteArray m_cover;
};

QByteArray jpeg600()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Processor time of the calling thread [ns].
qint64 threadTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0.0 : *std::max_element(values.cbegin(), values.cend());
}

double sum(const QList<double> &values)
{
    return std::accumulate(values.cbegin(), values.cend(), 0.0);
}

struct Run {
    double selection = 0;
    double total = 0;
    // Wall time of each album, from its "Checking" text to its count.
    QList<double> albums;
    // The main thread's processor time of each album.
    QList<double> albumsOnMainThread;
    int saves = 0;
    int derivations = 0;
    // Index files written (successful saves).
    int writes = 0;
    // The longest time the main thread did not turn its event loop.
    double longestStall = 0;
    QString status;
};

// One run of the service over `library`, its albums derived beforehand.
Run enrich(MacLibrary &library, OnlineFeatures &online, PlayerClock &clock, const QByteArray &cover)
{
    CoverForEverything covers(cover);
    MacAutoEnrichService::Dependencies dependencies;
    dependencies.artwork = &covers;
    dependencies.identifier = std::make_unique<MatchEverything>();
    dependencies.clock = &clock;
    MacAutoEnrichService service(library, online, std::move(dependencies));

    Run run;
    QElapsedTimer albumTimer;
    qint64 albumStartedOnMainThread = 0;
    // Every change of the track list is followed by a save of the index.
    const auto saves = QObject::connect(&library, &MacLibrary::tracksChanged, [&] { ++run.saves; });
    const auto derivations = QObject::connect(&library, &MacLibrary::cachedAlbumsChanged, [&] {
        if (library.cachedAlbums())
            ++run.derivations;
    });
    QObject::connect(&service, &MacAutoEnrichService::statusChanged, [&] {
        if (service.status().startsWith(QStringLiteral("Checking "))) {
            albumTimer.start();
            albumStartedOnMainThread = threadTime();
        }
    });
    QObject::connect(&service, &MacAutoEnrichService::completedAlbumCountChanged, [&] {
        if (service.completedAlbumCount() > 0) {
            run.albums.append(ms(albumTimer.nsecsElapsed()));
            run.albumsOnMainThread.append(ms(threadTime() - albumStartedOnMainThread));
        }
    });

    library.setLibraryWidgetPublisher([&run](const QList<MacAlbum> &) { ++run.writes; });
    // A ticking timer: a late tick is a main thread that was busy.
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(2);
    QElapsedTimer sinceTick;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestStall = std::max(run.longestStall, ms(sinceTick.nsecsElapsed()) - 2);
        sinceTick.start();
    });

    library.albums();
    service.setRerunRequested(true);
    sinceTick.start();
    ticks.start();
    QElapsedTimer timer;
    timer.start();
    service.start();
    run.selection = ms(timer.nsecsElapsed());
    timer.start();
    // An event loop that sleeps while the service waits: processEvents()
    // would spin and count as the main thread's work.
    QEventLoop untilDone;
    QObject::connect(&service, &MacAutoEnrichService::isEnrichingChanged, &untilDone, [&] {
        if (!service.isEnriching())
            untilDone.quit();
    });
    if (service.isEnriching())
        untilDone.exec();
    // The saves still waiting land before the figures are read.
    library.waitForFileWrites();
    ticks.stop();
    library.setLibraryWidgetPublisher({});
    run.total = ms(timer.nsecsElapsed());
    run.status = service.status();
    QObject::disconnect(saves);
    QObject::disconnect(derivations);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());

    QList<MacTrack> tracks = bench::makeLargeLibrary();
    for (qsizetype i = 0; i < tracks.size(); i += bench::kLargeLibraryTracksPerAlbum) {
        const qsizetype album = i / bench::kLargeLibraryTracksPerAlbum;
        if (album % 10 == 0) {
            for (qsizetype t = i; t < i + bench::kLargeLibraryTracksPerAlbum; ++t)
                tracks[t].artworkData.reset();
        } else if (album % 10 == 5) {
            tracks[i].descriptor.title = QStringLiteral("Unknown");
        }
    }

    MacLibrary library(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    library.setTracks(tracks);
    // The second save writes the index alone, as every save of the run: the
    // covers are stored once.
    QElapsedTimer timer;
    for (int i = 0; i < 2; ++i) {
        timer.start();
        if (!library.persist()) {
            std::fprintf(stderr, "could not save the library\n");
            return 1;
        }
    }
    const double saveTime = ms(timer.nsecsElapsed());
    QList<double> deriveTimes;
    for (int i = 0; i < 3; ++i) {
        timer.start();
        const QList<MacAlbum> albums = AlbumDerivation::albums(library.tracks());
        deriveTimes.append(ms(timer.nsecsElapsed()));
    }
    const double deriveTime = median(deriveTimes);

    // The same library over an index that cannot be read: it refuses every
    // write at once, which leaves the service's own work.
    const QString refusingFolder = home.filePath(QStringLiteral("refusing"));
    QDir().mkpath(refusingFolder);
    {
        QFile index(MacLibraryStore(refusingFolder).indexPath());
        if (!index.open(QIODevice::WriteOnly) || index.write("not an index") < 0)
            return 1;
    }
    MacLibrary refusing(std::make_shared<MacLibraryStore>(refusingFolder));
    refusing.setTracks(tracks);
    if (refusing.libraryIsWritable()) {
        std::fprintf(stderr, "the refusing library accepts writes\n");
        return 1;
    }

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    OnlineFeatures online(defaults);
    SystemPlayerClock clock;
    const QByteArray cover = jpeg600();
    if (!MacLibrary::isUsableArtwork(cover)) {
        std::fprintf(stderr, "the cover is not usable\n");
        return 1;
    }

    qsizetype qualifying = 0;
    for (const MacAlbum &album : library.albums())
        qualifying += MacAutoEnrichService::qualifies(album) ? 1 : 0;

    const Run own = enrich(refusing, online, clock, cover);
    const Run real = enrich(library, online, clock, cover);
    const double libraryShare = sum(real.albums) - sum(own.albumsOnMainThread);
    qsizetype identified = 0;
    for (const MacTrack &track : library.tracks())
        identified += track.metadataOverride ? 1 : 0;
    qsizetype stillQualifying = 0;
    for (const MacAlbum &album : library.albums())
        stillQualifying += MacAutoEnrichService::qualifies(album) ? 1 : 0;

    std::printf("library: %lld tracks, %lld albums, %lld qualifying\n", qlonglong(library.tracks().size()),
        qlonglong(library.albums().size()), qlonglong(qualifying));
    std::printf("selection of start(): %.2f ms (goal < 50 ms)\n", real.selection);
    std::printf("run: %lld albums in %.1f s, per album median %.1f ms, maximum %.1f ms; %s\n",
        qlonglong(real.albums.size()), real.total / 1000, median(real.albums), maximum(real.albums),
        qUtf8Printable(real.status));
    std::printf("run: %lld tracks identified, %lld albums completed\n", qlonglong(identified),
        qlonglong(qualifying - stillQualifying));
    std::printf("service's own main-thread time per album: median %.3f ms, maximum %.3f ms (goal < 5 ms)\n",
        median(own.albumsOnMainThread), maximum(own.albumsOnMainThread));
    std::printf("library's share of the run: %.1f s (%.0f%%): %d index saves (one takes %.1f ms), %d album "
                "derivations (one takes %.1f ms)\n",
        libraryShare / 1000, 100 * libraryShare / std::max(1.0, sum(real.albums)), real.saves, saveTime,
        real.derivations, deriveTime);
    std::printf("index files written: %d; longest main-thread stall: %.1f ms (goal: one frame, 16.7 ms)\n", real.writes,
        real.longestStall);
    return (own.albums.size() == real.albums.size()) ? 0 : 1;
}
