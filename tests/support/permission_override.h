#pragma once

#include <linux/capability.h>

namespace velmo::test {

// Root writes and reads through a file's permission bits; while the object
// lives the calling thread gives up that power (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER), so that a read-only file or folder really
// is read-only. For other users there is nothing to give up.
class ScopedNoPermissionOverride {
public:
    ScopedNoPermissionOverride();
    ~ScopedNoPermissionOverride();
    ScopedNoPermissionOverride(const ScopedNoPermissionOverride &) = delete;
    ScopedNoPermissionOverride &operator=(const ScopedNoPermissionOverride &) = delete;

private:
    __user_cap_header_struct m_header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] {};
    bool m_dropped = false;
};

} // namespace velmo::test
