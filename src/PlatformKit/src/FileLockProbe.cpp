/*
 * Tells whether a file is locked by trying to take an exclusive flock without waiting and giving
 * it back at once.
 */
#include "PlatformKit/FileLockProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool PlatformKit::isFileLockHeld(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);  // flock needs no write access
    }
    if (fd < 0) {
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // A shared holder counts too; a failed open or another flock error answers false.
    const bool held = result != 0 && errno == EWOULDBLOCK;
    if (result == 0) {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}
