// The automatic completion over a large library with lookups that answer at
// once: 100,000 tracks in 10,000 albums, of which 2,000 qualify (1,000
// without a cover, 1,000 with a track titled "Unknown"). Every track is
// matched at 0.9 and every album gets a 600 × 600 JPEG.
//
// Prints the selection time of `start()` over an already derived album
// list, the service's own main-thread time per album of a 200-album run
// (the library's index saves and album derivations taken out), and those
// saves and derivations with their time. Goals: selection under 50 ms, the
// service's own work under 5 ms per album.
#include "bench/large_library.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/library/album_derivation.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/library/mac_library_store.h"
#include "velmo_mac_direct/online/artwork_service.h"
#include "velmo_mac_direct/online/mac_auto_enrich_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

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
        co_return m_cover;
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
    if (!library.persist()) {
        std::fprintf(stderr, "could not save the library\n");
        return 1;
    }
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    OnlineFeatures online(defaults);
    SystemPlayerClock clock;
    CoverForEverything covers(jpeg600());
    MacAutoEnrichService::Dependencies dependencies;
    dependencies.artwork = &covers;
    dependencies.identifier = std::make_unique<MatchEverything>();
    dependencies.clock = &clock;
    MacAutoEnrichService service(library, online, std::move(dependencies));

    qsizetype qualifying = 0;
    for (const MacAlbum &album : library.albums())
        qualifying += MacAutoEnrichService::qualifies(album) ? 1 : 0;

    // The library's own work, timed through what it announces: a save runs
    // from its new track list to its status, a derivation ends when its
    // albums are cached.
    QElapsedTimer clockTimer;
    clockTimer.start();
    qint64 albumStart = 0;
    qint64 tracksAt = 0;
    qint64 saveTime = 0;
    int saves = 0;
    int derivations = 0;
    qint64 albumSaveTime = 0;
    int albumDerivations = 0;
    QList<double> ownTimes;
    QList<double> saveTimes;
    QObject::connect(&library, &MacLibrary::tracksChanged, [&] { tracksAt = clockTimer.nsecsElapsed(); });
    QObject::connect(&library, &MacLibrary::statusChanged, [&] {
        if (!tracksAt)
            return;
        const qint64 spent = clockTimer.nsecsElapsed() - tracksAt;
        tracksAt = 0;
        ++saves;
        saveTime += spent;
        albumSaveTime += spent;
        saveTimes.append(ms(spent));
    });
    QObject::connect(&library, &MacLibrary::cachedAlbumsChanged, [&] {
        if (library.cachedAlbums()) {
            ++derivations;
            ++albumDerivations;
        }
    });

    // One derivation of this library, for taking derivations out of an album's time.
    QList<double> deriveTimes;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<MacAlbum> albums = AlbumDerivation::albums(library.tracks());
        deriveTimes.append(ms(t.nsecsElapsed()));
    }
    const double deriveTime = median(deriveTimes);

    const auto albumEnded = [&] {
        const double total = ms(clockTimer.nsecsElapsed() - albumStart);
        ownTimes.append(std::max(0.0, total - ms(albumSaveTime) - albumDerivations * deriveTime));
    };
    QObject::connect(&service, &MacAutoEnrichService::statusChanged, [&] {
        if (service.status().startsWith(QStringLiteral("Checking "))) {
            albumStart = clockTimer.nsecsElapsed();
            albumSaveTime = 0;
            albumDerivations = 0;
        }
    });
    QObject::connect(&service, &MacAutoEnrichService::completedAlbumCountChanged, [&] {
        if (service.completedAlbumCount() > 0)
            albumEnded();
    });

    // Selection over the derived list.
    library.albums();
    service.setRerunRequested(true);
    QElapsedTimer selection;
    selection.start();
    service.start();
    const double selectionTime = ms(selection.nsecsElapsed());
    saves = 0;
    derivations = 0;
    saveTime = 0;

    QElapsedTimer runTimer;
    runTimer.start();
    while (service.isEnriching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double runTime = ms(runTimer.nsecsElapsed());

    std::printf("library: %lld tracks, %lld albums, %lld qualifying\n", qlonglong(library.tracks().size()),
        qlonglong(library.albums().size()), qlonglong(qualifying));
    std::printf("selection of start(): %.2f ms (goal < 50 ms)\n", selectionTime);
    std::printf("run: %d albums in %.1f s; %s\n", service.completedAlbumCount(), runTime / 1000,
        qUtf8Printable(service.status()));
    std::printf("service's own main-thread time per album: median %.3f ms, maximum %.3f ms (goal < 5 ms)\n",
        median(ownTimes), ownTimes.isEmpty() ? 0.0 : *std::max_element(ownTimes.cbegin(), ownTimes.cend()));
    std::printf("library: %d index saves, %.1f s in all (median %.1f ms); %d album derivations of %.1f ms each\n",
        saves, ms(saveTime) / 1000, median(saveTimes), derivations, deriveTime);
    return 0;
}
