#include "velmo_mac_direct/shell/application.h"

#include "platform/app_paths.h"
#include "platform/termination_signals.h"
#include "velmo_mac_direct/library/mac_library.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

namespace velmo {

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

    // The service container will own this; until it arrives the library is
    // created here, first, over the default library folder.
    MacLibrary library(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("mainWindowWidth"), kMainWindowWidth);
    engine.rootContext()->setContextProperty(QStringLiteral("mainWindowHeight"), kMainWindowHeight);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

} // namespace velmo
