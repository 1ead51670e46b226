// Preloaded into a program under test (LD_PRELOAD): the program is killed (SIGKILL) as it
// is about to rename a file whose name fits a pattern, as a kill in the middle of an
// atomic save finds its temporary copy written and not yet in place. Standalone: it
// links nothing of ours.
//
//   KILL_AT_RENAME_FROM  an fnmatch pattern for the last name of the file renamed
//                        (".credentials.env.tmp-*")
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fnmatch.h>
#include <unistd.h>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void killIfFits(const char* path)
{
    const char* pattern = std::getenv("KILL_AT_RENAME_FROM");
    const char* slash = std::strrchr(path, '/');
    if (pattern != nullptr && ::fnmatch(pattern, slash ? slash + 1 : path, 0) == 0) {
        ::kill(::getpid(), SIGKILL);
    }
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    killIfFits(from);
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    killIfFits(from);
    return next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    killIfFits(from);
    return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromFolder, from, toFolder, to,
                                                                                      flags);
}
