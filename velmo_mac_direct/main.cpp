/*
 * Sets up heap behaviour and application identity before the application object exists, then hands
 * over to the shell.
 */
#include "platform/heap_tuning.h"
#include "velmo_mac_direct/shell/application.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_ShellPlugin)

int main(int argc, char *argv[])
{
    velmo::keepFreedMemoryForReuse();
    velmo::configureApplicationIdentity();
    QGuiApplication app(argc, argv);
    return velmo::runApplication(app);
}
