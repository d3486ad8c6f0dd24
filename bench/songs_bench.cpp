// The Songs page of the main window over a 100,000-track library: the
// page's first frame after the section is chosen (goal: within 200 ms), the
// frame times while the list scrolls (goal: p95 within 16.7 ms), the time to
// select every row (within 50 ms) and to toggle a favourite (within 5 ms,
// without a reset of the list). Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_songs
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalBlocker>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::percentile;
using bench::waitFor;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;

    bench::MainWindowScreen s;
    s.library.setTracks(bench::makeLargeLibrary());
    out << "library: " << s.library.tracks().size() << " tracks in " << s.library.albums().size() << " albums"
        << Qt::endl;
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr);
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1180, 760);
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    waitFor([] { return false; }, 1000);

    // The page's first frame, from the chosen section.
    QElapsedTimer clock;
    clock.start();
    int before = frames;
    model.selectSection(MacLibrarySection::songs);
    if (!waitFor(
            [&] { return frames > before && findItem(window->contentItem(), QStringLiteral("songRow.0")); }, 10000)) {
        QTextStream(stderr) << "The Songs page never showed a row." << Qt::endl;
        return 1;
    }
    out << "songs page first frame: " << ms(clock.nsecsElapsed() / 1e6) << Qt::endl;
    auto *list = qobject_cast<QQuickItem *>(findItem(window->contentItem(), QStringLiteral("songs.list")));
    SongListModel &songs = *view.pages()->songs();
    out << "rows: " << songs.count() << Qt::endl;
    waitFor([] { return false; }, 500);

    // Scrolling: three rows a frame, each step to the frame that shows it.
    const QList<double> times = bench::scrollFrameTimes(*list, frames);
    if (times.isEmpty())
        return 1;
    out << "scroll frames: " << bench::frameTimesText(times) << Qt::endl;

    // Every row selected, as Ctrl+A does: the whole way through the window,
    // and the list's own part (its marks following the window's set).
    clock.restart();
    songs.selectAll();
    const double selectAll = clock.nsecsElapsed() / 1e6;
    out << "select all " << model.selectedTrackIDs().size() << " rows: " << ms(selectAll) << Qt::endl;
    model.setSelectedTrackIDs({});
    {
        const QSignalBlocker quiet(model);
        songs.selectAll();
    }
    clock.restart();
    songs.selectionDidChange();
    out << "  the list's own part: " << ms(clock.nsecsElapsed() / 1e6) << Qt::endl;
    model.setSelectedTrackIDs({});
    waitFor([] { return false; }, 300);

    // A favourite toggled, with the row's mark changed in place.
    int resets = 0;
    QObject::connect(&songs, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QList<double> toggles;
    for (int i = 0; i < 10; ++i) {
        const MacTrack track = s.library.tracks()[50000 + i];
        clock.restart();
        s.library.toggleFavorite(track);
        toggles << clock.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 50);
    }
    out << "favourite toggle: median " << ms(percentile(toggles, 0.5)) << ", max "
        << ms(*std::max_element(toggles.begin(), toggles.end())) << " (list resets: " << resets << ")" << Qt::endl;
    // The list's own part: the library changes unheard, then the list alone
    // hears it.
    QList<double> own;
    for (int i = 0; i < 10; ++i) {
        {
            const QSignalBlocker quiet(s.library);
            s.library.toggleFavorite(s.library.tracks()[60000 + i]);
        }
        clock.restart();
        songs.favoritesDidChange();
        own << clock.nsecsElapsed() / 1e6;
    }
    out << "  the list's own part: median " << ms(percentile(own, 0.5)) << ", max "
        << ms(*std::max_element(own.begin(), own.end())) << Qt::endl;
    return 0;
}
