#include "tests/support/unwritable_folder.h"

#include <QDir>
#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace velmo::test {

ScopedUnwritableFolder::ScopedUnwritableFolder(const QString &path)
    : m_path(path), m_permissions(QFile::permissions(path))
{
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (::geteuid() == 0 && ::syscall(SYS_capget, &m_header, m_saved) == 0) {
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    QFile probe(QDir(path).filePath(QStringLiteral(".write-probe")));
    m_active = !probe.open(QIODevice::WriteOnly);
    if (!m_active)
        probe.remove();
}

ScopedUnwritableFolder::~ScopedUnwritableFolder()
{
    if (m_dropped)
        ::syscall(SYS_capset, &m_header, m_saved);
    QFile::setPermissions(m_path, m_permissions);
}

} // namespace velmo::test
