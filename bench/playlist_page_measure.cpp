// The playlist page: a stored playlist of 10,000 songs, every tenth of a
// library of 100,000 generated tracks. Its first frame after it is opened,
// the frames while its list scrolls, a favourite toggled to its frame
// (without a reset of the list) and moves at row 5,000 until their frames
// (goal: within 50 ms, without a reset).
#include "bench/detail_pages_measure.h"
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "velmo/detail/mac_playlist_detail_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velmo::bench {

namespace {

constexpr int kPlaylistSongs = 10000;
constexpr int kMovedRow = 5000;

} // namespace

int measurePlaylistPage(QTextStream &out)
{
    MainWindowScreen s;
    s.library.setTracks(makeLargeLibrary(kLargeLibraryTrackCount));
    QList<Track> songs;
    const QList<Track> &all = s.playlists.tracks();
    for (qsizetype i = 0; i < all.size() && songs.size() < kPlaylistSongs; i += all.size() / kPlaylistSongs)
        songs << all[i];
    const Playlist playlist = s.playlists.createPlaylist(QStringLiteral("Ten Thousand"), songs);
    out << "playlist page: " << playlist.tracks.size() << " songs in a library of " << s.library.tracks().size()
        << " tracks" << Qt::endl;

    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr, nullptr, &s.artworkCache);
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1280, 800);
    if (!showAndWaitForFirstFrame(*window, frames))
        return 1;
    model.selectSection(MacLibrarySection::playlists);
    waitFor([] { return false; }, 1000);

    // The page's first frame, from the playlist opened.
    QElapsedTimer clock;
    clock.start();
    int before = frames;
    model.openPlaylist(playlist);
    const double openOwn = clock.nsecsElapsed() / 1e6;
    if (!waitFor([&] { return frames > before && findItem(window->contentItem(), QStringLiteral("playlistRow.0")); },
            10000)) {
        QTextStream(stderr) << "The playlist page never showed a row." << Qt::endl;
        return 1;
    }
    out << "playlist page first frame: " << ms(clock.nsecsElapsed() / 1e6) << Qt::endl;
    out << "  the window's and page's own part of the opening: " << ms(openOwn) << Qt::endl;
    MacPlaylistDetailModel &page = *view.playlistPage();
    out << "rows: " << page.tracks()->count() << Qt::endl;
    auto *list = findItem(window->contentItem(), QStringLiteral("playlistPage.list"));
    waitFor([] { return false; }, 500);

    // Scrolling: three rows a frame, each step to the frame that shows it.
    const QList<double> times = scrollFrameTimes(*list, frames);
    if (times.isEmpty())
        return 1;
    out << "playlist scroll frames: " << frameTimesText(times) << Qt::endl;

    // A favourite toggled, to the frame that shows its heart.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 40), Q_ARG(int, 1));
    waitFor([] { return false; }, 300);
    int resets = 0;
    QObject::connect(page.tracks(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QList<double> toggles;
    QList<double> own;
    for (int i = 0; i < 10; ++i) {
        clock.restart();
        before = frames;
        s.library.toggleFavorite(page.rows()[40 + i % 3]);
        own << clock.nsecsElapsed() / 1e6;
        if (!waitFor([&] { return frames > before; }, 5000))
            break;
        toggles << clock.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 50);
    }
    if (toggles.isEmpty())
        return 1;
    out << "playlist favourite toggle to its frame: median " << ms(percentile(toggles, 0.5)) << ", max "
        << ms(*std::max_element(toggles.begin(), toggles.end())) << Qt::endl;
    out << "  the library's, window's and page's own part: median " << ms(percentile(own, 0.5)) << Qt::endl;
    out << "playlist model resets: " << resets << Qt::endl;

    // "Move Down" and "Move Up" in turn at row 5,000: the page's and the
    // library's own part, then its frame.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, kMovedRow), Q_ARG(int, 1));
    waitFor([] { return false; }, 300);
    const QString moved = page.rows()[kMovedRow].libraryID;
    QList<double> moveOwn;
    QList<double> moveFrames;
    for (int i = 0; i < 10; ++i) {
        const bool down = i % 2 == 0;
        clock.restart();
        before = frames;
        if (down)
            page.moveDown(kMovedRow);
        else
            page.moveUp(kMovedRow + 1);
        moveOwn << clock.nsecsElapsed() / 1e6;
        if (page.rows().value(down ? kMovedRow + 1 : kMovedRow).libraryID != moved
            || !waitFor([&] { return frames > before; }, 5000)) {
            QTextStream(stderr) << "The moved row never showed in its place." << Qt::endl;
            return 1;
        }
        moveFrames << clock.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 50);
    }
    out << "move at row " << kMovedRow << " to its frame: median " << ms(percentile(moveFrames, 0.5)) << ", max "
        << ms(*std::max_element(moveFrames.begin(), moveFrames.end())) << Qt::endl;
    out << "  the page's and library's own part: median " << ms(percentile(moveOwn, 0.5)) << ", max "
        << ms(*std::max_element(moveOwn.begin(), moveOwn.end())) << Qt::endl;
    out << "playlist model resets after the moves: " << resets << Qt::endl;
    return 0;
}

} // namespace velmo::bench
