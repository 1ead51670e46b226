// Preloaded into a program under test (LD_PRELOAD): reading an access list through /proc
// (acl_get_file of a /proc path) fails with ENOENT, as on a system without /proc mounted.
// Standalone: it links nothing of ours.
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/acl.h>

extern "C" acl_t acl_get_file(const char* path, acl_type_t type)
{
    using GetFile = acl_t (*)(const char*, acl_type_t);
    static const auto real = reinterpret_cast<GetFile>(::dlsym(RTLD_NEXT, "acl_get_file"));
    if (std::strncmp(path, "/proc/", 6) == 0) {
        errno = ENOENT;
        return nullptr;
    }
    return real(path, type);
}
