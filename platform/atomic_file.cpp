#include "platform/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmo::AtomicFile {

namespace {
constexpr qint64 kCopyChunkBytes = 1024 * 1024;
}

Result<void> write(const QString &path, const QByteArray &data)
{
    return writeWith(path, [&data](QIODevice &file) { return file.write(data) == data.size(); });
}

Result<void> writeWith(const QString &path, const std::function<bool(QIODevice &file)> &produce)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Error::failure(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));

    QSaveFile file(path);
    // Never fall back to writing in place: that is exactly what must not happen.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    if (!produce(file)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), reason));
    }
    // commit() flushes and syncs the temporary file before the rename.
    if (!file.commit())
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    return {};
}

Result<void> copy(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    // A fixed name, so a link left by a killed process is cleared by the next copy.
    const QString temporary = QStringLiteral("%1/.%2.link").arg(target.absolutePath(), target.fileName());
    ::unlink(QFile::encodeName(temporary).constData());
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(temporary).constData()) == 0) {
        const bool renamed = ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) == 0;
        // A rename onto another link of the same file leaves both names.
        ::unlink(QFile::encodeName(temporary).constData());
        if (renamed)
            return {};
    }
    // No hard links here: copy the bytes, a piece at a time (the file may be
    // far larger than memory).
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Error::failure(
            QStringLiteral("Could not read %1: %2").arg(QFileInfo(from).fileName(), source.errorString()));
    return writeWith(to, [&source](QIODevice &file) {
        for (QByteArray chunk = source.read(kCopyChunkBytes); !chunk.isEmpty(); chunk = source.read(kCopyChunkBytes)) {
            if (file.write(chunk) != chunk.size())
                return false;
        }
        return source.atEnd();
    });
}

Result<QByteArray> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::failure(
            QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return file.readAll();
}

namespace {

// "NAME.damaged-<UTC time>.EXT" beside `path`, with a counter when taken.
QString asidePath(const QString &path)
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
            return target;
    }
}

} // namespace

Result<void> writeAll(const QList<std::pair<QString, QByteArray>> &files)
{
    QStringList temporaries;
    const auto removeTemporaries = [&temporaries](qsizetype from) {
        for (qsizetype i = from; i < temporaries.size(); ++i)
            ::unlink(QFile::encodeName(temporaries[i]).constData());
    };
    QSet<QString> folders;
    for (const auto &[path, data] : files) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            removeTemporaries(0);
            return Error::failure(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));
        }
        folders.insert(info.absolutePath());
        const QString temporary
            = QStringLiteral("%1/.%2.%3.new")
                  .arg(info.absolutePath(), info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces));
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            removeTemporaries(0);
            return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
        }
        temporaries.append(temporary);
        if (file.write(data) != data.size() || !file.flush()) {
            const QString reason = file.errorString();
            removeTemporaries(0);
            return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), reason));
        }
    }
    // One flush per file system instead of one per file.
    for (const QString &folder : std::as_const(folders)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced) {
            removeTemporaries(0);
            return Error::failure(QStringLiteral("Could not write to %1.").arg(folder));
        }
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (::rename(QFile::encodeName(temporaries[i]).constData(), QFile::encodeName(files[i].first).constData())
            != 0) {
            const int error = errno;
            removeTemporaries(i);
            return Error::failure(
                QStringLiteral("Could not write %1: %2")
                    .arg(QFileInfo(files[i].first).fileName(), QString::fromLocal8Bit(strerror(error))));
        }
    }
    return {};
}

Result<QString> moveAside(const QString &path)
{
    const QString target = asidePath(path);
    if (!QFile::rename(path, target))
        return Error::failure(QStringLiteral("Could not move %1 aside.").arg(QFileInfo(path).fileName()));
    return target;
}

Result<QString> copyAside(const QString &path, const QByteArray &data)
{
    const QString target = asidePath(path);
    if (auto written = write(target, data); !written)
        return written.error();
    return target;
}

} // namespace velmo::AtomicFile
