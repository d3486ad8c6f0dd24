// The main window on screen over a 100,000-track library in 10,000 albums:
// the time from the loaded library to the window's first frame (goal: within
// 1 s), the frames drawn in 5 s at rest (goal: none) and the time from a
// character typed into the search field to the next frame (goal: within
// 33 ms). Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_main_window_frames
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)

namespace {

using namespace velmo;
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

    // From the loaded library to the first frame.
    QElapsedTimer clock;
    clock.start();
    MainWindowModel model(s.modelServices());
    out << "  model made: " << clock.elapsed() << " ms" << Qt::endl;
    MainWindowView view(model, nullptr);
    out << "  view made: " << clock.elapsed() << " ms" << Qt::endl;
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    out << "  window made: " << clock.elapsed() << " ms" << Qt::endl;
    int frames = 0;
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    out << "first frame after the library loaded: " << clock.elapsed() << " ms" << Qt::endl;
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        out << "note: the window does not render with OpenGL" << Qt::endl;

    // At rest: after a second for the window to settle.
    waitFor([] { return false; }, 1000);
    frames = 0;
    waitFor([] { return false; }, 5000);
    out << "frames drawn in 5 s at rest: " << frames << Qt::endl;

    // Typed characters, each to the frame that shows it.
    model.setSearchFocused(true);
    waitFor(
        [&window] {
            return window->activeFocusItem()
                && window->activeFocusItem()->objectName() == QLatin1String("toolbar.searchField");
        },
        5000);
    QList<double> times;
    for (const QChar character : QStringLiteral("love")) {
        waitFor([] { return false; }, 300);
        const int before = frames;
        QElapsedTimer typed;
        typed.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(window.get(), &press);
        QCoreApplication::sendEvent(window.get(), &release);
        if (!waitFor([&frames, before] { return frames > before; }, 5000)) {
            QTextStream(stderr) << "No frame followed the typed character." << Qt::endl;
            return 1;
        }
        times << typed.nsecsElapsed() / 1e6;
    }
    out << "search text: \"" << model.search() << "\"" << Qt::endl;
    QStringList each;
    for (double time : times)
        each << QString::number(time, 'f', 1);
    out << "typed character to next frame: " << each.join(QStringLiteral(", ")) << " ms (worst "
        << QString::number(*std::max_element(times.begin(), times.end()), 'f', 1) << " ms)" << Qt::endl;
    return 0;
}
