/*
 * Takes write permission off a folder while the object lives, then restores the permissions read
 * before the change.
 */
#include "tests/support/unwritable_folder.h"

#include <QDir>
#include <QFile>

namespace velmo::test {

ScopedUnwritableFolder::ScopedUnwritableFolder(const QString &path)
    : m_path(path), m_permissions(QFile::permissions(path))
{
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Permission bits do not stop root, so an actual attempt to create a file decides m_active.
    QFile probe(QDir(path).filePath(QStringLiteral(".write-probe")));
    m_active = !probe.open(QIODevice::WriteOnly);
    if (!m_active)
        probe.remove();
}

ScopedUnwritableFolder::~ScopedUnwritableFolder()
{
    QFile::setPermissions(m_path, m_permissions);
}

} // namespace velmo::test
