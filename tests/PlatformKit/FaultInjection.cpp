/*
 * Defines functions with the names of libc, libacl and libcurl calls, so that calls from the test
 * program land here first. Each replacement looks up the real function once, consults the armed
 * fault or counter, and then fails, throws, counts or forwards. The FaultInjection objects only
 * set and clear the shared state in this file: constructors arm it, destructors disarm it. Strings
 * are guarded by one mutex per fault, while single numbers and flags are atomics. Each fault has
 * one slot, so two objects of the same type alive together overwrite each other, and the first
 * destroyed disarms both.
 */
#include "FaultInjection.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// Option numbers are not negative, so this value matches none.
constexpr int noOption = -1;
std::atomic<int> failingOption{noOption};

std::mutex writeFaultLock;
std::string throwingFolder;  // empty: writes pass
std::string throwingText;

std::mutex swapLock;
std::string swappedName;  // empty: folders stay
std::string swapTarget;

template <class Function>
Function next(const char* name)
{
    // RTLD_NEXT searches the libraries loaded after this program, so it finds the real function.
    // Calling the function by its plain name would enter the replacement again and recurse.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::mutex flushFaultLock;
std::string failingFolder;  // empty: flushes pass
int failedFlushes = 0;

// The path `fd` was opened as.
std::string pathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Whether `fd` is a file under the armed folder, and the text to throw.
bool throwsFor(int fd, std::string& text)
{
    const std::lock_guard guard(writeFaultLock);
    // The added slash keeps siblings out: with "/tmp/a" armed, "/tmp/a/x" matches but "/tmp/ab/x"
    // does not, nor does "/tmp/a" itself. The kernel reports the path with links resolved, so the
    // folder must be armed in that form and without a trailing slash.
    if (throwingFolder.empty() || pathOf(fd).rfind(throwingFolder + "/", 0) != 0) {
        return false;
    }
    // Copied while the lock is held, so the caller can throw after it is released.
    text = throwingText;
    return true;
}

// Whether `fd` is the armed folder itself; counts the flush failed.
bool flushFailsFor(int fd)
{
    const std::lock_guard guard(flushFaultLock);
    struct stat info {};
    // The armed check comes first, so an unarmed flush costs no system calls. Flushes of files
    // inside the folder pass, because only a directory whose path is equal to the armed one fails.
    if (failingFolder.empty() || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || pathOf(fd) != failingFolder) {
        return false;
    }
    ++failedFlushes;
    return true;
}

}  // namespace

FaultInjection::FailingCurlOption::FailingCurlOption(CURLoption option)
{
    failingOption = static_cast<int>(option);
}

FaultInjection::FailingCurlOption::~FailingCurlOption()
{
    failingOption = noOption;
}

FaultInjection::ThrowingFileWrite::ThrowingFileWrite(std::string folder, std::string text)
{
    const std::lock_guard guard(writeFaultLock);
    throwingFolder = std::move(folder);
    throwingText = std::move(text);
}

FaultInjection::FolderSwappedForLink::FolderSwappedForLink(std::string name, std::string target)
{
    const std::lock_guard guard(swapLock);
    swappedName = std::move(name);
    swapTarget = std::move(target);
}

FaultInjection::FolderSwappedForLink::~FolderSwappedForLink()
{
    const std::lock_guard guard(swapLock);
    // An empty name alone disarms the swap; the target left behind is not used until the next
    // arming sets both.
    swappedName.clear();
}

namespace {

void swapIfArmed(int folder, const char* path)
{
    const std::lock_guard guard(swapLock);
    const std::string made(path);
    // Compares the last component only: "support/Varn" gives "Varn". Without a slash rfind returns
    // npos, and npos + 1 wraps to 0, so the whole path is the name.
    if (swappedName.empty() || made.substr(made.rfind('/') + 1) != swappedName) {
        return;
    }
    // The link can only be made once the name is free. AT_REMOVEDIR removes only an empty folder,
    // which one just made is.
    if (::unlinkat(folder, path, AT_REMOVEDIR) == 0) {
        (void)::symlinkat(swapTarget.c_str(), folder, path);
    }
}

}  // namespace

extern "C" int mkdir(const char* path, mode_t mode)
{
    using Mkdir = int (*)(const char*, mode_t);
    static const auto real = next<Mkdir>("mkdir");
    const int result = real(path, mode);
    if (result == 0) {
        // AT_FDCWD makes a relative path resolve against the working directory, as mkdir itself
        // does.
        swapIfArmed(AT_FDCWD, path);
    }
    return result;
}

extern "C" int mkdirat(int folder, const char* path, mode_t mode)
{
    using Mkdirat = int (*)(int, const char*, mode_t);
    static const auto real = next<Mkdirat>("mkdirat");
    const int result = real(folder, path, mode);
    if (result == 0) {
        // The swap uses the caller's folder descriptor, so a relative path names the folder just
        // made.
        swapIfArmed(folder, path);
    }
    return result;
}

FaultInjection::ThrowingFileWrite::~ThrowingFileWrite()
{
    const std::lock_guard guard(writeFaultLock);
    throwingFolder.clear();
}

FaultInjection::FailingFolderFlush::FailingFolderFlush(std::string folder)
{
    const std::lock_guard guard(flushFaultLock);
    // As /proc/self/fd names an open folder: through no link.
    char resolved[PATH_MAX];
    // If the folder cannot be resolved, for example because it does not exist, the path is kept as
    // given.
    failingFolder = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    // The count is shared by all objects of this type, so each arming starts it at zero.
    failedFlushes = 0;
}

FaultInjection::FailingFolderFlush::~FailingFolderFlush()
{
    const std::lock_guard guard(flushFaultLock);
    failingFolder.clear();
}

int FaultInjection::FailingFolderFlush::failed() const
{
    const std::lock_guard guard(flushFaultLock);
    return failedFlushes;
}

// libcurl reads the one argument by the option's type range; so does this forwarder.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = next<Setopt>("curl_easy_setopt");
    // Decided before the variable argument is read, so the real handle is left untouched.
    if (static_cast<int>(option) == failingOption) {
        return CURLE_UNKNOWN_OPTION;
    }
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
    // Reading an argument as another type than was passed is undefined, so each range has its own
    // va_arg type. CURLOPT_TIMEOUT (13) is below 10000 and read as long, CURLOPT_URL (10002) as a
    // pointer, and CURLOPT_WRITEFUNCTION (20011) as a function pointer.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = real(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = real(handle, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = real(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = real(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = next<Write>("write");
    // throwsFor fills the text and has released its lock by the time the exception leaves.
    if (std::string text; throwsFor(fd, text)) {
        throw std::runtime_error(text);
    }
    return real(fd, buffer, count);
}

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = next<Fsync>("fsync");
    if (flushFailsFor(fd)) {
        // Set after flushFailsFor, whose own system calls may change errno; callers read the
        // reason from it.
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace {

std::atomic<bool> procMissing{false};
std::atomic<int> passwordWalks{-1};  // negative: not counting

}  // namespace

FaultInjection::NoProcFileSystem::NoProcFileSystem()
{
    procMissing = true;
}

FaultInjection::NoProcFileSystem::~NoProcFileSystem()
{
    procMissing = false;
}

extern "C" acl_t acl_get_file(const char* path, acl_type_t type)
{
    using GetFile = acl_t (*)(const char*, acl_type_t);
    static const auto real = next<GetFile>("acl_get_file");
    // Paths outside /proc still reach the real function, so their access lists stay readable.
    if (procMissing && std::string(path).rfind("/proc/", 0) == 0) {
        errno = ENOENT;
        return nullptr;
    }
    return real(path, type);
}

FaultInjection::PasswordDatabaseWalks::PasswordDatabaseWalks()
{
    passwordWalks = 0;
}

FaultInjection::PasswordDatabaseWalks::~PasswordDatabaseWalks()
{
    passwordWalks = -1;
}

int FaultInjection::PasswordDatabaseWalks::count() const
{
    return passwordWalks;
}

namespace {

void countPasswordWalk()
{
    // A plain increment would turn -1 into 0, which means counting. The loop adds only to a value
    // of 0 or more; a failed exchange reloads walks, so a counter disarmed meanwhile ends the
    // loop.
    int walks = passwordWalks;
    while (walks >= 0 && !passwordWalks.compare_exchange_weak(walks, walks + 1)) {
    }
}

}  // namespace

extern "C" void setpwent()
{
    using SetPwent = void (*)();
    static const auto real = next<SetPwent>("setpwent");
    countPasswordWalk();
    real();
}

// A lookup by number walks a file database from its start as a listing does.
extern "C" int getpwuid_r(uid_t user, passwd* entry, char* buffer, std::size_t size, passwd** found)
{
    using GetPwuid = int (*)(uid_t, passwd*, char*, std::size_t, passwd**);
    static const auto real = next<GetPwuid>("getpwuid_r");
    // Counted before forwarding, so a lookup that finds no user counts too.
    countPasswordWalk();
    return real(user, entry, buffer, size, found);
}
