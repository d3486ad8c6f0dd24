// The artist page over a library of 100,000 generated tracks, 20,000 of them
// by one artist in 2,000 albums: the page's first frame after the artist is
// opened, the frame times while its one list scrolls through the songs, and
// a favourite toggled to its frame, without a reset of the list.
#include "bench/detail_pages_measure.h"
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "platform/online_features.h"
#include "velmo/detail/mac_artist_detail_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velmo::bench {

namespace {

constexpr int kArtistTracks = 20000;
const QString kArtist = QStringLiteral("The Prolific Ensemble");

} // namespace

int measureArtistPage(QTextStream &out)
{
    MainWindowScreen s;
    QList<MacTrack> tracks = makeLargeLibrary();
    // The first 2,000 albums become one artist's.
    for (int i = 0; i < kArtistTracks; ++i) {
        tracks[i].descriptor.artist = kArtist;
        tracks[i].descriptor.albumArtist = kArtist;
    }
    s.library.setTracks(tracks);
    const std::optional<MacArtistSummary> artist = s.library.artistSummary(kArtist);
    if (!artist) {
        QTextStream(stderr) << "The artist is missing from the library." << Qt::endl;
        return 1;
    }
    out << "artist page library: " << s.library.tracks().size() << " tracks; the artist: " << artist->tracks.size()
        << " songs in " << artist->albums.size() << " albums" << Qt::endl;

    OnlineFeatures online(s.defaults);
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr, nullptr, &s.artworkCache);
    view.setArtistPageServices({&online, &s.defaults, nullptr});
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1280, 800);
    if (!showAndWaitForFirstFrame(*window, frames))
        return 1;
    waitFor([] { return false; }, 1000);

    // The page's first frame, from the artist opened.
    QElapsedTimer clock;
    clock.start();
    int before = frames;
    model.openArtist(*artist);
    if (!waitFor(
            [&] { return frames > before && findItem(window->contentItem(), QStringLiteral("artistPage.counts")); },
            10000)) {
        QTextStream(stderr) << "The artist page never showed." << Qt::endl;
        return 1;
    }
    out << "artist page first frame: " << ms(clock.nsecsElapsed() / 1e6) << Qt::endl;
    MacArtistDetailModel &page = *view.artistPage();
    out << "artist page rows: " << page.rows()->count() << Qt::endl;
    auto *list = findItem(window->contentItem(), QStringLiteral("artistPage.list"));
    waitFor([] { return false; }, 500);

    // Scrolling: from the header into the albums.
    const QList<double> times = scrollFrameTimes(*list, frames);
    if (times.isEmpty())
        return 1;
    out << "artist page scroll frames (header and albums): " << frameTimesText(times) << Qt::endl;
    // The same through the songs, from the middle of the list.
    QMetaObject::invokeMethod(
        list, "positionViewAtIndex", Q_ARG(int, page.rows()->rowOfSong(kArtistTracks / 2)), Q_ARG(int, 1));
    waitFor([] { return false; }, 300);
    const QList<double> songTimes = scrollFrameTimes(*list, frames);
    if (songTimes.isEmpty())
        return 1;
    out << "artist page scroll frames (songs): " << frameTimesText(songTimes) << Qt::endl;

    // A favourite toggled, to the frame that shows its heart: a song in view.
    const int song = 10000;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, page.rows()->rowOfSong(song)), Q_ARG(int, 1));
    waitFor([] { return false; }, 300);
    int resets = 0;
    QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QList<double> toggles;
    QList<double> own;
    for (int i = 0; i < 10; ++i) {
        clock.restart();
        before = frames;
        s.library.toggleFavorite(artist->tracks[song + i % 3]);
        own << clock.nsecsElapsed() / 1e6;
        if (!waitFor([&] { return frames > before; }, 5000))
            break;
        toggles << clock.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 50);
    }
    if (toggles.isEmpty())
        return 1;
    out << "artist page favourite toggle to its frame: median " << ms(percentile(toggles, 0.5)) << ", max "
        << ms(*std::max_element(toggles.begin(), toggles.end())) << Qt::endl;
    out << "  the library's, window's and page's own part: median " << ms(percentile(own, 0.5)) << Qt::endl;
    out << "artist page model resets: " << resets << Qt::endl;
    return 0;
}

} // namespace velmo::bench
