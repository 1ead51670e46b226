#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TestSupport {

// Makes a folder or a file immutable while it lives: nothing in the folder can be removed
// or added, and the file cannot be replaced or removed, not even by root.
class ImmutableItem final {
public:
    explicit ImmutableItem(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        int flags = 0;
        m_set = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~ImmutableItem()
    {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ImmutableItem(const ImmutableItem&) = delete;
    ImmutableItem& operator=(const ImmutableItem&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

private:
    int m_fd;
    bool m_set = false;
};

}  // namespace TestSupport
