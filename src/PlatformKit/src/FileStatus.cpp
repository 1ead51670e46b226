/*
 * Reads type, identity, size and times with lstat, so a symbolic link is described itself and not
 * its target. statusOf does the work and returns 0 or the errno; linkStatus turns a failure into
 * an absent value, while requireLinkStatus throws it with the caller's action in the message.
 * Write access and the host name are answered by separate system calls.
 */
#include "PlatformKit/FileStatus.h"

#include "PlatformKit/SystemError.h"

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

namespace {

std::chrono::system_clock::time_point timePoint(const timespec& time)
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

int statusOf(const std::string& path, FileStatus& status)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    status.type = S_ISREG(info.st_mode)   ? FileType::regular
                : S_ISDIR(info.st_mode)   ? FileType::directory
                : S_ISLNK(info.st_mode)   ? FileType::symbolicLink
                                          : FileType::other;
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modificationTime = timePoint(info.st_mtim);
    status.statusChangeTime = timePoint(info.st_ctim);
    return 0;
}

}  // namespace

std::optional<FileStatus> PlatformKit::linkStatus(const std::string& path)
{
    FileStatus status;
    if (statusOf(path, status) != 0) {
        return std::nullopt;
    }
    return status;
}

FileStatus PlatformKit::requireLinkStatus(const std::string& path, const std::string& action)
{
    FileStatus status;
    if (const int error = statusOf(path, status); error != 0) {
        throwFileError(action, path, error);
    }
    return status;
}

// Unlike the lstat calls above, access() follows links, and it judges by the real user id, not the
// effective one.
bool PlatformKit::isWritable(const std::string& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

std::string PlatformKit::hostName()
{
    // The last byte is held back and stays zero, so a name cut off at 255 characters still ends.
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return std::string(buffer.data());
}
