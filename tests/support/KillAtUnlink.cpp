// Preloaded into a program under test (LD_PRELOAD): the program is killed (SIGKILL) as it
// is about to remove a file of a given name, as a kill in the middle of deleting a tree
// would find it. Standalone: it links nothing of ours.
//
//   KILL_AT_UNLINK_NAME  the last name of the file whose removal kills the program
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void killIfNamed(const char* path)
{
    const char* name = std::getenv("KILL_AT_UNLINK_NAME");
    const char* slash = std::strrchr(path, '/');
    if (name != nullptr && std::strcmp(slash ? slash + 1 : path, name) == 0) {
        ::kill(::getpid(), SIGKILL);
    }
}

}  // namespace

extern "C" int unlink(const char* path)
{
    killIfNamed(path);
    return next<int (*)(const char*)>("unlink")(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags)
{
    killIfNamed(path);
    return next<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
}

extern "C" int remove(const char* path)
{
    killIfNamed(path);
    return next<int (*)(const char*)>("remove")(path);
}
