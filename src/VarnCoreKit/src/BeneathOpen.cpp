/*
 * Opens a path relative to a folder descriptor while refusing symbolic links, in one openat2 call
 * or, where that call does not exist, by walking the components.
 */
#include "BeneathOpen.h"

#include "PlatformKit/UniqueFd.h"

#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace VarnCoreKit;

int BeneathOpen::open(int root, const std::string& path, int flags, mode_t mode)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    // openat2 rejects a nonzero mode when no file is to be created.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) {
        return static_cast<int>(fd);
    }
    // The walk closes each folder it leaves, so it starts from a duplicate and the caller's root
    // stays open.
    PlatformKit::UniqueFd folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    while (folder.valid()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
        if (slash == std::string::npos) {
            return ::openat(folder.get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        }
        // O_NOFOLLOW guards only the last component, hence one openat per folder.
        folder.reset(::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    return -1;
}
