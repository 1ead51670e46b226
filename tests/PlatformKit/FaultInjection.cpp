#include "FaultInjection.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <stdexcept>

namespace {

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
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether `fd` is a file under the armed folder, and the text to throw.
bool throwsFor(int fd, std::string& text)
{
    const std::lock_guard guard(writeFaultLock);
    if (throwingFolder.empty()) {
        return false;
    }
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 || std::string(target, static_cast<std::size_t>(length)).rfind(throwingFolder + "/", 0) != 0) {
        return false;
    }
    text = throwingText;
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
    swappedName.clear();
}

namespace {

void swapIfArmed(int folder, const char* path)
{
    const std::lock_guard guard(swapLock);
    const std::string made(path);
    if (swappedName.empty() || made.substr(made.rfind('/') + 1) != swappedName) {
        return;
    }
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
        swapIfArmed(folder, path);
    }
    return result;
}

FaultInjection::ThrowingFileWrite::~ThrowingFileWrite()
{
    const std::lock_guard guard(writeFaultLock);
    throwingFolder.clear();
}

// libcurl reads the one argument by the option's type range; so does this forwarder.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = next<Setopt>("curl_easy_setopt");
    if (static_cast<int>(option) == failingOption) {
        return CURLE_UNKNOWN_OPTION;
    }
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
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
    if (std::string text; throwsFor(fd, text)) {
        throw std::runtime_error(text);
    }
    return real(fd, buffer, count);
}
