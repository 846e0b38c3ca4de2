#pragma once

#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// Takes the file-permission override away from this thread while it lives, so
// that permission bits bind a test running as root as they bind a user.
class PermissionOverrideDropped
{
public:
    PermissionOverrideDropped()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionOverrideDropped()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionOverrideDropped(const PermissionOverrideDropped&) = delete;
    PermissionOverrideDropped& operator=(const PermissionOverrideDropped&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

} // namespace testsupport
