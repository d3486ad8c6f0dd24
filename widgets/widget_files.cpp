/*
 * Reads named files from the app-group container and decodes covers. readWidgetCover goes through
 * readSnapshotFile, which checks the name before it builds a path, and failures end in an empty
 * result instead of an error.
 */
#include "widgets/widget_files.h"

#include "shared/widget_snapshots.h"

#include <QDir>
#include <QFile>

namespace velmo {

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

std::optional<QByteArray> readSnapshotFile(const QString &name)
{
    if (!isBareFileName(name))
        return std::nullopt;
    const std::optional<QString> container = appGroupContainerPath();
    if (!container)
        return std::nullopt;
    QFile file(QDir(*container).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // On an error readAll returns what it had read so far, so this check keeps a cut-short file
    // from passing as a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QImage readWidgetCover(const std::optional<QString> &name)
{
    if (!name)
        return {};
    const std::optional<QByteArray> bytes = readSnapshotFile(*name);
    if (!bytes)
        return {};
    return QImage::fromData(*bytes);
}

} // namespace velmo
