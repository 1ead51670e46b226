/*
 * Reads link destinations and folder listings through POSIX calls. The listing that returns an
 * optional wraps the throwing one and turns its FileError into an absent value, so both share one
 * reading loop.
 */
#include "PlatformKit/SymbolicLink.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <unistd.h>

std::optional<std::string> PlatformKit::symbolicLinkDestination(const std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        // A full buffer may mean a cut-off destination: try again with more room.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            // readlink adds no terminator, so its count alone sets the length; a 256-byte
            // destination fills the first buffer and is read again with 512.
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::vector<std::string>> PlatformKit::directoryEntries(const std::string& path)
{
    try {
        return requireDirectoryEntries(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::vector<std::string> PlatformKit::requireDirectoryEntries(const std::string& path)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (!folder)
        throwFileError("Cannot list the folder", path, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        throwFileError("Cannot list the folder", path, errno);
    return names;
}
