/*
 * Moves, copies, deletes and trashes files and folder trees, reporting failures as FileError.
 * copyItem leaves the work to the recursive copyTree and clears a partial copy with removeTree
 * when that throws. removeItem uses the same removeTree but turns its error code into an
 * exception. Copying and deleting act on a symbolic link itself, not on its target.
 */
#include "PlatformKit/FileOperations.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

using namespace PlatformKit;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFor(const std::string& what, const std::error_code& error)
{
    throw FileError(what + ": " + errnoText(error.value()), FileError::kindForErrno(error.value()));
}

void copyTree(const std::string& from, const std::string& to)
{
    struct stat status {};
    if (::lstat(from.c_str(), &status) != 0) {
        throwFileError("Cannot copy", from, errno);
    }
    // Keeps the rwx, set-id and sticky bits and drops the file type: 0104755 becomes 04755.
    const mode_t permissions = status.st_mode & 07777;
    std::error_code error;
    if (S_ISLNK(status.st_mode)) {
        fs::copy_symlink(from, to, error);
    } else if (S_ISDIR(status.st_mode)) {
        // Writable for us until its entries are in, then the source's own bits.
        if (::mkdir(to.c_str(), 0700) != 0) {
            throwFileError("Cannot create the folder", to, errno);
        }
        // A failed increment sets `error` and ends the loop, so the check after it tells a full
        // listing from a broken one.
        for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            copyTree(appendingPathComponent(from, name), appendingPathComponent(to, name));
        }
        if (error) {
            throwFor("Cannot copy " + from, error);
        }
    } else if (S_ISREG(status.st_mode)) {
        fs::copy_file(from, to, fs::copy_options::none, error);
    } else {
        throw FileError("Cannot copy " + from + ": not a file, folder or link");
    }
    if (error) {
        throwFor("Cannot copy " + from + " to " + to, error);
    }
    // copy_file gives the permission bits but not the set-id ones.
    if (!S_ISLNK(status.st_mode) && ::chmod(to.c_str(), permissions) != 0) {
        throwFileError("Cannot set the permissions of", to, errno);
    }
}

}  // namespace

// A plain rename: an existing file at `to` is replaced, and a move to another file system fails
// instead of becoming a copy.
void PlatformKit::moveItem(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        throw FileError("Cannot move " + from + " to " + to + ": " + errnoText(error), FileError::kindForErrno(error));
    }
}

void PlatformKit::copyItem(const std::string& from, const std::string& to)
{
    // Must stay ahead of the try: the handler deletes `to`, which would otherwise be an item that
    // was there before. A dangling link counts as existing.
    if (fileExists(to)) {
        throwFileError("Cannot copy to", to, EEXIST);
    }
    try {
        copyTree(from, to);
    } catch (...) {
        std::error_code ignored;
        removeTree(to, ignored);
        throw;
    }
}

void PlatformKit::removeItem(const std::string& path)
{
    // remove_all takes a missing path as success with a count of 0, so absence is checked here.
    if (!fileExists(path)) {
        throwFileError("Cannot remove", path, ENOENT);
    }
    std::error_code error;
    removeTree(path, error);
    if (error) {
        throwFor("Cannot remove " + path, error);
    }
}

std::uintmax_t PlatformKit::removeTree(const std::string& path, std::error_code& error)
{
    error.clear();
    const std::uintmax_t removed = fs::remove_all(path, error);
    if (!error) {
        return removed;
    }
    std::error_code ignored;
    // `error` still holds the first attempt's failure, which the caller sees.
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
        return 0;  // the walk below would open up the folders of the link's target
    }
    // An entry is visited before the iterator descends into it, so the rights added here let the
    // next increment open that folder. Failures only end the walk; the second remove_all gives the
    // verdict.
    for (fs::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    error.clear();
    const std::uintmax_t rest = fs::remove_all(path, error);
    return error ? 0 : rest;
}

void PlatformKit::trashItem(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed) {
        return;
    }
    // Copied out because the message is freed with the GError before the throw.
    const std::string reason = error ? error->message : "unknown error";
    FileError::Kind kind = FileError::Kind::failed;
    if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND) {
        kind = FileError::Kind::notFound;
    } else if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_PERMISSION_DENIED) {
        kind = FileError::Kind::permissionDenied;
    }
    if (error) {
        g_error_free(error);
    }
    throw FileError("Cannot move " + path + " to the Trash: " + reason, kind);
}
