/*
 * Takes capabilities out of the calling thread's effective set with raw system calls and puts the
 * saved sets back at the end.
 */
#include "tests/support/permission_override.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace velmo::test {

ScopedNoPermissionOverride::ScopedNoPermissionOverride()
{
    if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
        return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, m_saved, sizeof reduced);
    // Only effective bits are cleared; the permitted ones stay, or the destructor could not raise
    // them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
}

ScopedNoPermissionOverride::~ScopedNoPermissionOverride()
{
    if (m_dropped)
        ::syscall(SYS_capset, &m_header, m_saved);
}

} // namespace velmo::test
