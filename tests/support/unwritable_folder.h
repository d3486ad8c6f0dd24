#pragma once

#include "tests/support/permission_override.h"

#include <QFileDevice>
#include <QString>

namespace velmo::test {

// Makes a folder unwritable for the calling thread while the object lives:
// the folder loses its write bits, and a process running as root gives up,
// on this thread only, the capabilities that write through them. Everything
// is put back at the end. `active()` tells whether a write into the folder
// really fails, which a test should check (and skip without).
class ScopedUnwritableFolder {
public:
    explicit ScopedUnwritableFolder(const QString &path);
    ~ScopedUnwritableFolder();
    ScopedUnwritableFolder(const ScopedUnwritableFolder &) = delete;
    ScopedUnwritableFolder &operator=(const ScopedUnwritableFolder &) = delete;

    bool active() const { return m_active; }

private:
    QString m_path;
    QFileDevice::Permissions m_permissions;
    ScopedNoPermissionOverride m_noOverride;
    bool m_active = false;
};

} // namespace velmo::test
