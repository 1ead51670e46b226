#include "PlatformKit/FileOperations.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace PlatformKit;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFor(const std::string& what, const std::error_code& error)
{
    throw FileError(what + ": " + errnoText(error.value()), FileError::kindForErrno(error.value()));
}

void copyTree(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) {
        throwFor("Cannot copy " + from.string(), error);
    }
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, error);
    } else if (fs::is_directory(status)) {
        // Made with the source's mode so the copy opens up like the original.
        if (!fs::create_directory(to, from, error) && !error) {
            error = std::make_error_code(std::errc::file_exists);
        }
        if (!error) {
            fs::directory_iterator it(from, error);
            for (; !error && it != fs::directory_iterator(); it.increment(error)) {
                copyTree(it->path(), to / it->path().filename());
            }
            if (error) {
                throwFor("Cannot copy " + from.string(), error);
            }
        }
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(from, to, fs::copy_options::none, error);
    } else {
        throw FileError("Cannot copy " + from.string() + ": not a file, folder or link");
    }
    if (error) {
        throwFor("Cannot copy " + from.string() + " to " + to.string(), error);
    }
}

}  // namespace

void PlatformKit::moveItem(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        throw FileError("Cannot move " + from + " to " + to + ": " + errnoText(error), FileError::kindForErrno(error));
    }
}

void PlatformKit::copyItem(const std::string& from, const std::string& to)
{
    if (fileExists(to)) {
        throwFileError("Cannot copy to", to, EEXIST);
    }
    copyTree(from, to);
}

void PlatformKit::removeItem(const std::string& path)
{
    if (!fileExists(path)) {
        throwFileError("Cannot remove", path, ENOENT);
    }
    std::error_code error;
    fs::remove_all(path, error);
    if (error) {
        throwFor("Cannot remove " + path, error);
    }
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
