#include "DiskFlush.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace VarnCoreKit;

namespace {

template <class Flush>
void flushThrough(const std::string& path, const char* action, Flush&& flush)
{
    const PlatformKit::UniqueFd folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int error = !folder.valid() ? errno : (flush(folder.get()) == 0 ? 0 : errno);
    if (error != 0) {
        PlatformKit::throwFileError(action, path, error);
    }
}

}  // namespace

void DiskFlush::fileSystemOf(const std::string& path)
{
    flushThrough(path, "Cannot flush to disk", [](int fd) { return ::syncfs(fd); });
}

void DiskFlush::folder(const std::string& path)
{
    flushThrough(path, "Cannot flush to disk", [](int fd) { return ::fsync(fd); });
}
