// Preloaded into a program under test (LD_PRELOAD): everything happens within one second
// of a file system that keeps whole seconds. The program's clock stands in the middle of
// that second, and a look by name (stat) at a file of a given last name
// answers that second, without a fraction, for its times, however it changes.
// Standalone: it links nothing of ours.
//
//   FROZEN_SECOND       the second, in seconds since 1970
//   FROZEN_SECOND_NAME  the last name of the files whose times stand in it
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool frozenSecond(time_t& second)
{
    const char* text = std::getenv("FROZEN_SECOND");
    if (text == nullptr) {
        return false;
    }
    second = static_cast<time_t>(std::strtoll(text, nullptr, 10));
    return true;
}

bool isNamed(const char* path)
{
    const char* name = std::getenv("FROZEN_SECOND_NAME");
    const char* slash = std::strrchr(path, '/');
    return name != nullptr && std::strcmp(slash ? slash + 1 : path, name) == 0;
}

int inFrozenSecond(int result, const char* path, struct stat* info)
{
    time_t second = 0;
    if (result == 0 && isNamed(path) && frozenSecond(second)) {
        info->st_mtim = timespec{second, 0};
        info->st_ctim = timespec{second, 0};
    }
    return result;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now)
{
    static const auto real = next<int (*)(clockid_t, timespec*)>("clock_gettime");
    time_t second = 0;
    if ((clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) && frozenSecond(second)) {
        *now = timespec{second, 500'000'000};
        return 0;
    }
    return real(clock, now);
}

// The look the folder's state is taken with.
extern "C" int stat(const char* path, struct stat* info)
{
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return inFrozenSecond(real(path, info), path, info);
}
