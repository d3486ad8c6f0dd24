/*
 * Prepares the process, creates the Qt application object and hands it to runApplication(), whose
 * result becomes the exit code.
 */
#include "platform/heap_tuning.h"
#include "velmo/app/application.h"

#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>

// Refers to each statically linked QML plugin by name, since the linker may otherwise drop it.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PlayerViewsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PhoneLinkPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AIHubPlugin)

int main(int argc, char *argv[])
{
    // This and the next call run before QApplication exists, so neither may depend on it.
    velmo::keepFreedMemoryForReuse();
    velmo::configureApplicationIdentity();
    // Widgets for the tray icon and its menu.
    QApplication app(argc, argv);
    return velmo::runApplication(app);
}
