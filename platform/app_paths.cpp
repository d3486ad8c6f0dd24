/*
 * Builds each path as a string from a Qt standard location or the executable's folder. Nothing is
 * created or checked here, so a returned path may not exist yet.
 */
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace velmo::AppPaths {

namespace {

QString under(QStandardPaths::StandardLocation location, const QString &name)
{
    // Generic locations honour the XDG variables and ignore the application name.
    return QDir(QStandardPaths::writableLocation(location)).filePath(name);
}

} // namespace

QString applicationSupportDirectory()
{
    return under(QStandardPaths::GenericDataLocation, QString::fromLatin1(kBundleIdentifier));
}

QString appGroupContainer(const QString &groupIdentifier)
{
    return under(QStandardPaths::GenericDataLocation, groupIdentifier);
}

QString configDirectory()
{
    return under(QStandardPaths::GenericConfigLocation, QString::fromLatin1(kBundleIdentifier));
}

QString cacheDirectory()
{
    return under(QStandardPaths::GenericCacheLocation, QString::fromLatin1(kBundleIdentifier));
}

QString resourceFolder()
{
    // cleanPath folds the ".." textually: an executable in /opt/velmo/bin gives
    // /opt/velmo/share/velmo. applicationDirPath needs the application object to exist first.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmo"));
}

} // namespace velmo::AppPaths
