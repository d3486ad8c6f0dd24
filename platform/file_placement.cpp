/*
 * Makes fresh UUID names and renames a file only where nothing stands at the target, preferring
 * the kernel's single-step check and rename.
 */
#include "platform/file_placement.h"

#include "platform/json_coding.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace velmo {

QString newUuidText()
{
    return Json::uuidText(QUuid::createUuid());
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot refuse to replace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // lstat looks at a link itself, so a dangling link counts as present; stat would follow it and
    // find nothing.
    struct stat info { };
    return ::lstat(target.constData(), &info) != 0 && ::rename(source.constData(), target.constData()) == 0;
}

} // namespace velmo
