#include "platform/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmo::AtomicFile {

Result<void> write(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Error::failure(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));

    QSaveFile file(path);
    // Never fall back to writing in place: that is exactly what must not happen.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    }
    // commit() flushes and syncs the temporary file before the rename.
    if (!file.commit())
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    return {};
}

Result<QByteArray> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::failure(
            QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return file.readAll();
}

Result<QString> moveAside(const QString &path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString target;
    for (int attempt = 0;; ++attempt) {
        const QString extra = attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt);
        target = info.dir().filePath(
            QStringLiteral("%1.damaged-%2%3%4").arg(info.completeBaseName(), stamp, extra, suffix));
        if (!QFileInfo::exists(target))
            break;
    }
    if (!QFile::rename(path, target))
        return Error::failure(QStringLiteral("Could not move %1 aside.").arg(info.fileName()));
    return target;
}

} // namespace velmo::AtomicFile
