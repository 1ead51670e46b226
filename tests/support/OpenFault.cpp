// Preloaded into a program under test (LD_PRELOAD): one look at a path of a given name
// (an open with O_PATH, as a link is looked at before it is followed) fails with EIO,
// as a disk that fails there would, once the program has opened a file of another given
// name (the lock a save holds). Standalone: it links nothing of ours.
//
//   OPEN_FAULT_NAME   the last name of the path whose look fails ("credentials.env")
//   OPEN_FAULT_AFTER  the last name of the file whose opening arms the fault
//                     ("credentials.env.lock"); the next look then fails, once
//   OPEN_FAULT_LOG    a file that gets one line for each look failed, naming the path:
//                     the test's proof that the fault was reached
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/types.h>

namespace {

std::mutex guard;
bool armed = false;
bool spent = false;

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isNamed(const char* path, const char* variable)
{
    const char* name = std::getenv(variable);
    const char* slash = std::strrchr(path, '/');
    return name != nullptr && std::strcmp(slash ? slash + 1 : path, name) == 0;
}

// Whether this open fails; an open of the arming name arms the fault.
bool failsNow(const char* path, int flags)
{
    const std::lock_guard lock(guard);
    if (isNamed(path, "OPEN_FAULT_AFTER") && !spent) {
        armed = true;
        return false;
    }
    if (!armed || (flags & O_PATH) == 0 || !isNamed(path, "OPEN_FAULT_NAME")) {
        return false;
    }
    armed = false;
    spent = true;
    if (const char* log = std::getenv("OPEN_FAULT_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "failed the look at %s\n", path);
            std::fclose(file);
        }
    }
    return true;
}

}  // namespace

// Our code opens through open() (no 64-bit file offsets are asked for, so glibc's open64
// is never what it calls).
extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (failsNow(path, flags)) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
