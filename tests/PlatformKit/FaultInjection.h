#pragma once

#include <curl/curl.h>

#include <string>

// Faults that a test arms for its own lifetime, to reach the failure paths of code that
// calls libcurl and the OS. The test executable replaces curl_easy_setopt, write(2),
// fsync(2), mkdir(2), mkdirat(2), acl_get_file(3) and setpwent(3) with pass-through
// versions that consult them.
namespace FaultInjection {

/// While alive, curl_easy_setopt of `option` fails with CURLE_UNKNOWN_OPTION.
class FailingCurlOption final {
public:
    explicit FailingCurlOption(CURLoption option);
    ~FailingCurlOption();
    FailingCurlOption(const FailingCurlOption&) = delete;
    FailingCurlOption& operator=(const FailingCurlOption&) = delete;
};

/// While alive, write(2) to a file under `folder` throws std::runtime_error(`text`)
/// instead of writing.
class ThrowingFileWrite final {
public:
    ThrowingFileWrite(std::string folder, std::string text);
    ~ThrowingFileWrite();
    ThrowingFileWrite(const ThrowingFileWrite&) = delete;
    ThrowingFileWrite& operator=(const ThrowingFileWrite&) = delete;
};

/// While alive, fsync(2) of the folder `folder` (a descriptor of the folder itself) fails
/// with EIO, as on a disk that fails; counts the flushes it failed.
class FailingFolderFlush final {
public:
    explicit FailingFolderFlush(std::string folder);
    ~FailingFolderFlush();
    FailingFolderFlush(const FailingFolderFlush&) = delete;
    FailingFolderFlush& operator=(const FailingFolderFlush&) = delete;
    [[nodiscard]] int failed() const;
};

/// While alive, a folder named `name` is swapped for a link to `target` right after
/// mkdir(2) or mkdirat(2) made it: what another user can do between the two calls.
class FolderSwappedForLink final {
public:
    FolderSwappedForLink(std::string name, std::string target);
    ~FolderSwappedForLink();
    FolderSwappedForLink(const FolderSwappedForLink&) = delete;
    FolderSwappedForLink& operator=(const FolderSwappedForLink&) = delete;
};

/// While alive, acl_get_file(3) of a path under /proc fails with ENOENT, as on a system
/// that has no /proc mounted.
class NoProcFileSystem final {
public:
    NoProcFileSystem();
    ~NoProcFileSystem();
    NoProcFileSystem(const NoProcFileSystem&) = delete;
    NoProcFileSystem& operator=(const NoProcFileSystem&) = delete;
};

/// While alive, counts the walks through the password database: listings (setpwent(3))
/// and lookups by number (getpwuid_r(3)).
class PasswordDatabaseWalks final {
public:
    PasswordDatabaseWalks();
    ~PasswordDatabaseWalks();
    PasswordDatabaseWalks(const PasswordDatabaseWalks&) = delete;
    PasswordDatabaseWalks& operator=(const PasswordDatabaseWalks&) = delete;
    [[nodiscard]] int count() const;
};

}  // namespace FaultInjection
