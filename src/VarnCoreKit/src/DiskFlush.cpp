/*
 * Makes written data last: fileSystemOf flushes everything on the file system that holds a path,
 * folder flushes the entries of one folder. Where syncfs fails, a walk over the tree fsyncs each
 * file and folder instead.
 */
#include "VarnCoreKit/DiskFlush.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

using namespace VarnCoreKit;

namespace {

template <class Flush>
void flushThrough(const std::string& path, const char* action, Flush&& flush)
{
    const PlatformKit::UniqueFd folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // errno is copied at once, before building the message can change it.
    const int error = !folder.valid() ? errno : (flush(folder.get()) == 0 ? 0 : errno);
    if (error != 0) {
        PlatformKit::throwFileError(action, path, error);
    }
}

int flushEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type != FTW_F && type != FTW_D && type != FTW_DP) {
        return 0;  // links are flushed with their folder
    }
    const PlatformKit::UniqueFd file(::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid() || ::fsync(file.get()) != 0) {
        // A value other than 0 stops the walk and reaches fileSystemOf as the error to report. EIO
        // stands in for an errno of 0, which nftw would take as "go on".
        return errno == 0 ? EIO : errno;
    }
    return 0;
}

}  // namespace

void DiskFlush::fileSystemOf(const std::string& path)
{
    const PlatformKit::UniqueFd folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC));
    if (folder.valid() && ::syncfs(folder.get()) == 0) {
        return;
    }
    // A file system that refuses syncfs still takes every file's own fsync.
    const int result = ::nftw(path.c_str(), flushEntry, 32, FTW_PHYS | FTW_DEPTH);
    // A positive result is the errno from flushEntry; -1 is a failure of nftw itself, with its
    // cause in errno.
    if (result != 0) {
        PlatformKit::throwFileError("Cannot flush to disk", path, result > 0 ? result : errno);
    }
}

void DiskFlush::folder(const std::string& path)
{
    flushThrough(path, "Cannot flush to disk", [](int fd) { return ::fsync(fd); });
}
