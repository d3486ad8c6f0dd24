#pragma once

#include "bench/main_window_services.h"
#include "platform/desktop/desktop_appearance.h"
#include "velmo_mac_direct/shell/mac_menu_commands.h"
#include "velmo_mac_direct/shell/mac_theme.h"
#include "velmo_mac_direct/shell/mac_window_registry.h"
#include "velmo_mac_direct/shell/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTextStream>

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

    MainWindowScreen()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::provide(engine, theme);
        MacMenuCommands::provide(engine, menus);
        windows = std::make_unique<MacWindowRegistry>(engine, defaults);
        MacWindowRegistry::provide(engine, *windows);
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

} // namespace velmo::bench
