#pragma once

#include "bench/main_window_services.h"
#include "platform/desktop/desktop_appearance.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace velmo::bench {

// The main window's benchmarks on screen: whether the display renders with
// OpenGL (xcb or wayland); says so on stderr when not.
inline bool hasOpenGLDisplay()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("xcb"))
        || QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    QTextStream(stderr) << "The window needs a display with OpenGL (xcb or wayland), not \""
                        << QGuiApplication::platformName() << "\"." << Qt::endl;
    return false;
}

// The model's services, the views' theme and the engine that loads the
// main window with what its QML asks of the application.
struct MainWindowScreen : MainWindowServices {
    MacTheme macTheme {defaults};
    DesktopAppearance desktop;
    Theme theme {macTheme, desktop};
    QQmlEngine engine;
    MacMenuCommands menus {&library};
    std::unique_ptr<MacWindowRegistry> windows;
    MacArtworkImageCache artworkCache;

    MainWindowScreen()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Covers and their shadows, as the application draws them.
        ArtworkImageProvider::install(engine, artworkCache);
        Theme::provide(engine, theme);
        MacMenuCommands::provide(engine, menus);
        windows = std::make_unique<MacWindowRegistry>(engine, defaults);
        MacWindowRegistry::provide(engine, *windows);
    }

    // The main window over `view`, not shown yet; null, said on stderr, when
    // it cannot be made. It must go before the view.
    std::unique_ptr<QQuickWindow> loadMainWindow(MainWindowView &view)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml")));
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(&view)}}));
        if (!qobject_cast<QQuickWindow *>(object.get())) {
            QTextStream(stderr) << "The main window could not be made: " << component.errorString() << Qt::endl;
            return nullptr;
        }
        return std::unique_ptr<QQuickWindow>(static_cast<QQuickWindow *>(object.release()));
    }
};

// Runs the event loop until `done` or `timeoutMs`; false on the time-out.
template<typename Done> bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Shows the window and waits for its first frame; `frames` counts every
// frame swapped from now on. False, said on stderr, without a frame.
inline bool showAndWaitForFirstFrame(QQuickWindow &window, int &frames)
{
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    window.show();
    if (waitFor([&frames] { return frames > 0; }, 30000))
        return true;
    QTextStream(stderr) << "The main window never drew a frame." << Qt::endl;
    return false;
}

// The item of that object name under `root`, breadth first.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> items {root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == name)
            return item;
        items << item->childItems();
    }
    return nullptr;
}

// A duration in milliseconds as the benchmarks print it.
inline QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// The value below which `share` of the values lie (nearest rank).
inline double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(share * double(values.size())))];
}

// Scrolls `list` by `step` points `count` times (back to the top at its
// end), each step to the frame that shows it; `frames` counts the swapped
// frames. The frame times, or none, said on stderr, when a frame never came.
inline QList<double> scrollFrameTimes(QQuickItem &list, const int &frames, double step = 156, int count = 300)
{
    QList<double> times;
    const double end = list.property("contentHeight").toDouble() - list.height();
    for (int i = 0; i < count; ++i) {
        const int before = frames;
        QElapsedTimer frame;
        frame.start();
        const double next = list.property("contentY").toDouble() + step;
        list.setProperty("contentY", next > end ? 0.0 : next);
        if (!waitFor([&] { return frames > before; }, 5000)) {
            QTextStream(stderr) << "No frame followed the scroll." << Qt::endl;
            return {};
        }
        times << frame.nsecsElapsed() / 1e6;
    }
    return times;
}

// "p50 …, p95 …, max … (N frames)".
inline QString frameTimesText(const QList<double> &times)
{
    return QStringLiteral("p50 ") + ms(percentile(times, 0.5)) + QStringLiteral(", p95 ") + ms(percentile(times, 0.95))
        + QStringLiteral(", max ") + ms(*std::max_element(times.begin(), times.end())) + QStringLiteral(" (")
        + QString::number(times.size()) + QStringLiteral(" frames)");
}

} // namespace velmo::bench
