#include "velmo_mac_direct/shell/application.h"

#include "platform/app_paths.h"
#include "platform/termination_signals.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/shell/mac_app_services.h"
#include "velmo_mac_direct/shell/mac_theme.h"
#include "velmo_mac_direct/shell/startup_report.h"
#include "velmo_mac_direct/shell/theme.h"
#include "velmo_mac_direct/shell/themed_app_icon.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

namespace velmo {

namespace {

// The windows over the shared services, until the event loop ends.
int runWindows(QGuiApplication &app)
{
    MacAppServices &services = MacAppServices::shared();
    MacLibrary &library = services.library();
    DesktopPlayer &player = services.player();
    // Stand-in until the main window's model takes it over: tracks that leave
    // the library leave the queue, edited ones are refreshed, and new ones
    // are analysed.
    QObject::connect(&library, &MacLibrary::tracksChanged, &player, [&] {
        player.syncLibraryTracks(library.tracks());
        services.scheduleLocalAnalysis();
    });

    MacTheme &macTheme = services.theme();
    UserDefaults &defaults = services.defaults();
    Theme theme(macTheme, services.desktopAppearance());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::provide(engine, theme);
    applyThemedAppIcon(macTheme, defaults);
    // The icon follows the accent and the settings' icon switch.
    QObject::connect(&macTheme, &MacTheme::accentChoiceChanged, &app, [&] { applyThemedAppIcon(macTheme, defaults); });
    QObject::connect(&defaults, &UserDefaults::valueChanged, &app, [&](const QString &key) {
        if (key == kAppIconMatchesThemeKey)
            applyThemedAppIcon(macTheme, defaults);
    });
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
        reportStartupWhenAsked(*window);
    // The main window's start-up task: the first use starts the update check.
    services.updater();
    return app.exec();
}

} // namespace

void configureApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromLatin1(AppPaths::kBundleIdentifier));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppPaths::kBundleIdentifier));
}

int runApplication(QGuiApplication &app)
{
    quitOnTerminationSignals();
    const int status = runWindows(app);
    // The services end before the application object, the views before them.
    MacAppServices::releaseShared();
    return status;
}

} // namespace velmo
