/*
 * Moves, gives up and closes an owned file descriptor, with a negative number standing for none.
 */
#include "PlatformKit/UniqueFd.h"

#include <cerrno>
#include <unistd.h>

using namespace PlatformKit;

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

int UniqueFd::release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) noexcept
{
    // Resetting to the number already held must not close it, or the object would keep a dead
    // descriptor.
    if (m_fd >= 0 && m_fd != fd) {
        ::close(m_fd);
    }
    m_fd = fd;
}

int UniqueFd::close() noexcept
{
    if (m_fd < 0) {
        return 0;
    }
    // Releasing first empties the object, so even a failed close is not repeated later on a number
    // the system may have handed out again.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}
