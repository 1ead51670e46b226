/*
 * Copies and removes whole file trees. A copy refuses a destination that fileExists reports, then
 * recurses entry by entry, carrying over permission bits and recreating links as links. Failures
 * in the copy surface as exceptions, and the copy then removes what it had built. Removal reports
 * through an error code instead, and retries once after opening up folder permissions.
 */
#include "PlatformKit/FileTree.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace PlatformKit;

namespace {

namespace fs = std::filesystem;

void copyItem(const std::string& source, const std::string& destination)
{
    // lstat describes a link itself, so a link to a folder is recreated below and not walked into.
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) {
        throwFileError("Cannot copy", source, errno);
    }
    // Drops the file type but keeps the set-id and sticky bits: 0104755 becomes 04755.
    const mode_t permissions = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        const fs::path target = fs::read_symlink(source, error);
        if (error) {
            throwFileError("Cannot read the link", source, error.value());
        }
        // The target text is copied unchanged, so a relative link resolves from its new place.
        if (::symlink(target.c_str(), destination.c_str()) != 0) {
            throwFileError("Cannot create the link", destination, errno);
        }
    } else if (S_ISDIR(status.st_mode)) {
        // Writable for us until its entries are in, then the source's own bits.
        if (::mkdir(destination.c_str(), 0700) != 0) {
            throwFileError("Cannot create the folder", destination, errno);
        }
        std::error_code error;
        for (fs::directory_iterator entry(source, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            copyItem(appendingPathComponent(source, name), appendingPathComponent(destination, name));
        }
        // A failed open or increment ends the loop just as the last entry does; only this check
        // tells a partial listing from a full one.
        if (error) {
            throwFileError("Cannot list", source, error.value());
        }
        if (::chmod(destination.c_str(), permissions) != 0) {
            throwFileError("Cannot set the permissions of", destination, errno);
        }
    } else if (S_ISREG(status.st_mode)) {
        std::error_code error;
        fs::copy_file(source, destination, fs::copy_options::none, error);
        if (error) {
            throwFileError("Cannot copy " + source + " to", destination, error.value());
        }
        // copy_file gives the permission bits but not the set-id ones.
        if (::chmod(destination.c_str(), permissions) != 0) {
            throwFileError("Cannot set the permissions of", destination, errno);
        }
    } else {
        throw FileError("Cannot copy " + source + ": not a file, folder or link");
    }
}

}  // namespace

void PlatformKit::removeTree(const std::string& path, std::error_code& error)
{
    error.clear();
    fs::remove_all(path, error);
    if (!error) {
        return;
    }
    // Errors while adding permissions are dropped, because the second remove_all decides the
    // result.
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
        return;  // the walk below would open up the folders of the link's target
    }
    for (fs::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            // The iterator enters a folder on the next increment, so the owner's access must be
            // added before then.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    error.clear();
    fs::remove_all(path, error);
}

void PlatformKit::copyTree(const std::string& source, const std::string& destination)
{
    if (fileExists(destination)) {
        throwFileError("Cannot copy " + source + " to", destination, EEXIST);
    }
    try {
        copyItem(source, destination);
    } catch (...) {
        // The cleanup has its own error code, so the caller gets the exception that stopped the
        // copy.
        std::error_code ignored;
        removeTree(destination, ignored);
        throw;
    }
}
