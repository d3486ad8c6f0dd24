#include "platform/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::AtomicFile {

namespace {
constexpr qint64 kCopyChunkBytes = 1024 * 1024;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Temporaries are named ".NAME.<pid>-<run>.<unique>.new", <run> telling this
// process from an earlier one that had the same pid: a later save of the
// same file can then tell those left by a writer that no longer runs.
const QString &runToken()
{
    static const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return token;
}

QString temporaryPathFor(const QFileInfo &target)
{
    return QStringLiteral("%1/.%2.%3-%4.%5.new")
        .arg(target.absolutePath(), target.fileName(), QString::number(::getpid()), runToken(),
            QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Whether the temporary named by `middle` ("<pid>-<run>.<unique>") was left
// by a writer that has stopped. Names without a pid come from older builds,
// which wrote in one process at a time: stale as well.
bool isStaleTemporary(QStringView middle)
{
    const qsizetype dash = middle.indexOf(QLatin1Char('-'));
    const qsizetype dot = middle.indexOf(QLatin1Char('.'));
    if (dash <= 0 || dot <= dash)
        return true;
    bool ok = false;
    const qint64 pid = middle.left(dash).toLongLong(&ok);
    if (!ok || pid <= 0)
        return true;
    if (pid == ::getpid())
        return middle.mid(dash + 1, dot - dash - 1) != runToken();
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporaries that killed or crashed saves left in `folder`: of
// the file named `fileName`, or of any file when it is empty.
void removeStaleTemporaries(const QDir &folder, const QString &fileName)
{
    const QString suffix = QStringLiteral(".new");
    const QStringList found
        = folder.entryList({fileName.isEmpty() ? QStringLiteral(".*.new") : QStringLiteral(".%1.*.new").arg(fileName)},
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : found) {
        const QStringView inner = QStringView(name).chopped(suffix.size());
        // "<pid>-<run>.<unique>" after the file's name.
        const qsizetype unique = inner.lastIndexOf(QLatin1Char('.'));
        const qsizetype run = unique > 0 ? inner.left(unique).lastIndexOf(QLatin1Char('.')) : -1;
        if (run <= 0)
            continue;
        if (isStaleTemporary(inner.mid(run + 1)))
            ::unlink(encoded(folder.filePath(name)).constData());
    }
}

// Makes a rename in `folder` durable.
void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Writes and flushes whatever is still buffered, checking each step: Qt's own
// close and QSaveFile's commit ignore a last flush that failed (a full disk).
bool finishWriting(QFile &file, bool sync, QString &reason)
{
    bool ok = file.flush();
    if (!ok)
        reason = file.errorString();
    if (ok && sync && ::fsync(file.handle()) != 0) {
        reason = systemReason(errno);
        ok = false;
    }
    file.close();
    if (ok && file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        ok = false;
    }
    return ok;
}

// Lets `produce` write into `file`, then finishes it; false with the reason
// on any failure.
bool produceInto(QFile &file, const std::function<bool(QIODevice &file)> &produce, bool sync, QString &reason)
{
    if (!produce(file)) {
        reason = file.errorString();
        file.close();
        return false;
    }
    return finishWriting(file, sync, reason);
}

// The file a chain of links ends at (even one that does not exist yet), or
// `path` itself when it is no link or the chain does not end.
QString linkTarget(const QString &path)
{
    QFileInfo existing(path);
    for (int depth = 0; depth < 40 && existing.isSymLink(); ++depth)
        existing.setFile(existing.symLinkTarget());
    return existing.isSymLink() ? path : existing.filePath();
}

bool writeBytes(QIODevice &file, const QByteArray &data)
{
    return file.write(data) == data.size();
}

} // namespace

Result<void> write(const QString &path, const QByteArray &data)
{
    return writeWith(path, [&data](QIODevice &file) { return writeBytes(file, data); });
}

Result<void> writeWith(const QString &requestedPath, const std::function<bool(QIODevice &file)> &produce)
{
    // A link is followed: the file it leads to is the one replaced.
    const QString path = linkTarget(requestedPath);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Error::failure(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));
    if (info.exists() && !info.isWritable())
        return Error::failure(QStringLiteral("Could not write %1: it is read-only.").arg(info.fileName()));

    const QString temporary = temporaryPathFor(info);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    // The new version keeps the permissions of the one it replaces.
    struct stat previous { };
    if (::stat(encoded(path).constData(), &previous) == 0)
        (void)::fchmod(file.handle(), previous.st_mode & 07777);

    QString reason;
    bool ok = produceInto(file, produce, true, reason);
    if (ok && ::rename(encoded(temporary).constData(), encoded(path).constData()) != 0) {
        reason = systemReason(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(encoded(temporary).constData());
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), reason));
    }
    syncFolder(info.absolutePath());
    removeStaleTemporaries(info.absoluteDir(), info.fileName());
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
        const QString temporary = temporaryPathFor(info);
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            removeTemporaries(0);
            return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
        }
        temporaries.append(temporary);
        QString reason;
        if (!produceInto(
                file, [&data](QIODevice &out) { return writeBytes(out, data); }, false, reason)) {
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
            return Error::failure(QStringLiteral("Could not write %1: %2")
                                      .arg(QFileInfo(files[i].first).fileName(), systemReason(error)));
        }
    }
    for (const auto &[path, data] : files)
        removeStaleTemporaries(QFileInfo(path).absoluteDir(), QFileInfo(path).fileName());
    return {};
}

void removeLeftovers(const QString &folder)
{
    removeStaleTemporaries(QDir(folder), QString());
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
