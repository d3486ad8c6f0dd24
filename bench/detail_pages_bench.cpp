// The playlist and artist pages of the main window over large libraries: each
// page's first frame (goal: within 200 ms), the frame times while its list
// scrolls (goal: p95 within 16.7 ms) and a favourite toggled to its frame
// (within 16.7 ms, without a reset of the list). Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_detail_pages
#include "bench/detail_pages_measure.h"
#include "bench/main_window_screen.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_DetailPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!velmo::bench::hasOpenGLDisplay())
        return 2;
    const int playlist = velmo::bench::measurePlaylistPage(out);
    const int artist = velmo::bench::measureArtistPage(out);
    return playlist != 0 ? playlist : artist;
}
