// Preloaded into a program under test (LD_PRELOAD): every look at a file by name (the stat
// family) whose last name matches a pattern is written to a log, one name a line, so a
// test can tell which entries of a folder a program looked at; a folder listed
// (opendir, or fdopendir of a folder already open) is written as its name and a "/".
// Standalone: it links nothing of ours.
//
//   ENTRY_LOOKUP_NAMES  fnmatch patterns of the names to log, separated by ":"
//   ENTRY_LOOKUP_LOG    the file the names are appended to
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool matches(const std::string& name)
{
    const char* patterns = std::getenv("ENTRY_LOOKUP_NAMES");
    if (patterns == nullptr) {
        return false;
    }
    std::string rest = patterns;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (::fnmatch(rest.substr(0, colon).c_str(), name.c_str(), 0) == 0) {
            return true;
        }
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return false;
}

// Writes with the plain system calls: nothing here may look a file up itself.
void looked(const char* path, const char* what = "")
{
    const int saved = errno;
    const char* slash = std::strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    const char* log = std::getenv("ENTRY_LOOKUP_LOG");
    if (log != nullptr && matches(name)) {
        const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string line = name + what + "\n";
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    errno = saved;
}

}  // namespace

#define LOOKUP(name, Stat)                                                                     \
    extern "C" int name(const char* path, struct Stat* info)                                  \
    {                                                                                          \
        static const auto real = next<int (*)(const char*, struct Stat*)>(#name);              \
        looked(path);                                                                          \
        return real(path, info);                                                               \
    }
#define LOOKUP_AT(name, Stat)                                                                  \
    extern "C" int name(int folder, const char* path, struct Stat* info, int flags)           \
    {                                                                                          \
        static const auto real = next<int (*)(int, const char*, struct Stat*, int)>(#name);    \
        looked(path);                                                                          \
        return real(folder, path, info, flags);                                                \
    }

LOOKUP(stat, stat)
LOOKUP(lstat, stat)
LOOKUP(stat64, stat64)
LOOKUP(lstat64, stat64)
LOOKUP_AT(fstatat, stat)
LOOKUP_AT(fstatat64, stat64)

extern "C" int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* info)
{
    static const auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    looked(path);
    return real(folder, path, flags, mask, info);
}

extern "C" DIR* opendir(const char* path)
{
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    looked(path, "/");
    return real(path);
}

extern "C" DIR* fdopendir(int folder)
{
    static const auto real = next<DIR* (*)(int)>("fdopendir");
    // Its name as the kernel keeps it; read without looking anything up by name.
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const int saved = errno;
    const ssize_t length = ::readlink(link.c_str(), path, sizeof(path) - 1);
    errno = saved;
    if (length > 0) {
        looked(path, "/");
    }
    return real(folder);
}
