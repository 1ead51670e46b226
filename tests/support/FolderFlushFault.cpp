// Preloaded into a program under test (LD_PRELOAD): the flush (fsync) of a folder fails
// with EIO right after a file of a given name was renamed into that folder, as a disk
// that fails there would. Standalone: it links nothing of ours.
//
//   FOLDER_FLUSH_FAULT_NAME  the renamed file's name, an fnmatch pattern ("*.pending")
//   FOLDER_FLUSH_FAULT_AT    which rename of such a name arms the fault (1, the default,
//                            is the first); the folder's next flush then fails, once
//   FOLDER_FLUSH_FAULT_LOG   a file that gets one line for each flush failed, naming the
//                            file renamed: the test's proof that the fault was reached
//   FOLDER_FLUSH_FAULT_PUT_BACK  when set, the next rename onto that name in that folder
//                            after the failed flush (the old file put back) fails with
//                            EIO too, once, and gets its own line in the log
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex guard;
int renamesSeen = 0;
bool armed = false;
dev_t armedDevice = 0;
ino_t armedInode = 0;
std::string armedName;
bool putBackFails = false;

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// After a rename into `folder` (a descriptor, or AT_FDCWD) as `path`.
void renamed(int folder, const char* path)
{
    const char* pattern = std::getenv("FOLDER_FLUSH_FAULT_NAME");
    const char* slash = std::strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    if (pattern == nullptr || ::fnmatch(pattern, name.c_str(), 0) != 0) {
        return;
    }
    const char* at = std::getenv("FOLDER_FLUSH_FAULT_AT");
    const std::lock_guard lock(guard);
    if (++renamesSeen != (at ? std::atoi(at) : 1)) {
        return;
    }
    const std::string parent = slash ? (slash == path ? std::string("/") : std::string(path, slash)) : ".";
    struct stat info {};
    if (::fstatat(folder, parent.c_str(), &info, 0) == 0) {
        armed = true;
        armedDevice = info.st_dev;
        armedInode = info.st_ino;
        armedName = name;
    }
}

// One line in the log, if there is one; the caller holds the guard.
void logLine(const char* what)
{
    if (const char* log = std::getenv("FOLDER_FLUSH_FAULT_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s %s\n", what, armedName.c_str());
            std::fclose(file);
        }
    }
}

// Whether this flush is the armed one; disarms it.
bool failsNow(int fd)
{
    const std::lock_guard lock(guard);
    struct stat info {};
    if (!armed || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != armedDevice
        || info.st_ino != armedInode) {
        return false;
    }
    armed = false;
    putBackFails = std::getenv("FOLDER_FLUSH_FAULT_PUT_BACK") != nullptr;
    logLine("failed the flush after");
    return true;
}

// Whether this rename onto `path` in `folder` is the put-back that fails; disarms it.
bool putBackFailsNow(int folder, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const std::string parent = slash ? (slash == path ? std::string("/") : std::string(path, slash)) : ".";
    const std::lock_guard lock(guard);
    struct stat info {};
    if (!putBackFails || armedName != (slash ? slash + 1 : path) || ::fstatat(folder, parent.c_str(), &info, 0) != 0
        || info.st_dev != armedDevice || info.st_ino != armedInode) {
        return false;
    }
    putBackFails = false;
    logLine("failed the put-back of");
    return true;
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (putBackFailsNow(AT_FDCWD, to)) {
        errno = EIO;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0) {
        const int saved = errno;
        renamed(AT_FDCWD, to);
        errno = saved;
    }
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    if (putBackFailsNow(toFolder, to)) {
        errno = EIO;
        return -1;
    }
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0) {
        const int saved = errno;
        renamed(toFolder, to);
        errno = saved;
    }
    return result;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (putBackFailsNow(toFolder, to)) {
        errno = EIO;
        return -1;
    }
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        const int saved = errno;
        renamed(toFolder, to);
        errno = saved;
    }
    return result;
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
