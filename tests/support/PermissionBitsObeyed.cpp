#include "PermissionBitsObeyed.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

using namespace TestSupport;

namespace {

constexpr unsigned overridingCapabilities = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

}  // namespace

PermissionBitsObeyed::PermissionBitsObeyed()
{
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    m_header.pid = 0;
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
        throw std::system_error(errno, std::generic_category(), "capget");
    }
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    // Both capabilities are numbered below 32: they live in the first word.
    lowered[0].effective &= ~overridingCapabilities;
    if (::syscall(SYS_capset, &m_header, lowered) != 0) {
        throw std::system_error(errno, std::generic_category(), "capset");
    }
}

PermissionBitsObeyed::~PermissionBitsObeyed()
{
    // Raising an effective capability back within the permitted set cannot be refused.
    (void)::syscall(SYS_capset, &m_header, m_saved);
}
