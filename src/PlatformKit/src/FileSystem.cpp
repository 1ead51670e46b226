#include "PlatformKit/FileSystem.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/UniqueFd.h"

#include "OwnFolderWalk.h"
#include "PathComponents.h"
#include "WriteAccess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

std::vector<std::string_view> PlatformKit::splitPathComponents(std::string_view path)
{
    std::vector<std::string_view> components;
    std::size_t position = 0;
    while (position < path.size()) {
        const std::size_t slash = path.find('/', position);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > position) {
            components.push_back(path.substr(position, end - position));
        }
        position = end + 1;
    }
    return components;
}

namespace {

std::string joinComponents(bool absolute, const std::vector<std::string>& components)
{
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result += components[i];
    }
    return result;
}

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<std::string> realPath(const std::string& path)
{
    std::array<char, PATH_MAX> buffer{};
    if (::realpath(path.c_str(), buffer.data()) == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

std::string temporarySibling(const std::string& path)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        suffix += alphabet[pick(generator)];
    }
    const std::string folder = deletingLastPathComponent(path);
    const std::string name = "." + lastPathComponent(path) + ".tmp-" + suffix;
    return folder.empty() ? name : appendingPathComponent(folder, name);
}

void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("Cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Flushes the folder's entries, so that a rename in it lasts: 0, or the flush's errno. A
// folder that cannot be opened, or a file system that offers no flush of a folder (EINVAL),
// was never a reason to fail a write; a flush that fails is.
int flushFolder(const std::string& folder)
{
    const UniqueFd descriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.valid() || ::fsync(descriptor.get()) == 0 || errno == EINVAL) {
        return 0;
    }
    return errno;
}

// What was at the path before the new file was renamed over it.
enum class Replaced {
    nothing,
    keptAside,  // the old file, now under the temporary name
    gone,       // something no exchange could keep: a link, or a file system without it
};

// Renames the written temporary file over the path. An old regular file is exchanged with
// it rather than replaced, so that it can still go back should the folder's flush fail.
Replaced putInPlace(const std::string& temporary, const std::string& path)
{
    struct stat old {};
    const bool replacing = ::lstat(path.c_str(), &old) == 0;
    if (replacing && S_ISREG(old.st_mode)
        && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        return Replaced::keptAside;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        throwFileError("Cannot replace", path, errno);
    }
    return replacing ? Replaced::gone : Replaced::nothing;
}

// Undoes putInPlace after the folder's flush failed: the old file goes back, or the new one
// goes when there was none (only the file this write made, by its inode).
void takeBack(const std::string& temporary, const std::string& path, Replaced replaced, const struct stat& written)
{
    struct stat there {};
    switch (replaced) {
    case Replaced::keptAside:
        // Should the old file not go back, the new one stays and the old one's copy is
        // kept: it may be the only one left.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(temporary.c_str());
        }
        break;
    case Replaced::nothing:
        if (::lstat(path.c_str(), &there) == 0 && there.st_dev == written.st_dev && there.st_ino == written.st_ino) {
            ::unlink(path.c_str());
        }
        break;
    case Replaced::gone:
        break;
    }
}

}  // namespace

void PlatformKit::writeFileAtomically(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    const std::string folder = deletingLastPathComponent(path);
    if (!folder.empty()) {
        createDirectories(folder);
    }

    // Without an explicit mode an existing file keeps its permissions, so rewriting a
    // private file never widens it; a new file gets the usual umask-based mode.
    std::optional<mode_t> finalMode = mode;
    if (!finalMode) {
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            finalMode = existing.st_mode & 07777;
        }
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporarySibling(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, finalMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) {
            throwFileError("Cannot create a temporary file for", path, errno);
        }
    }
    if (fd < 0) {
        throwFileError("Cannot create a temporary file for", path, EEXIST);
    }

    UniqueFd descriptor(fd);
    struct stat written {};
    Replaced replaced = Replaced::nothing;
    try {
        writeAll(descriptor.get(), bytes, path);
        if (finalMode && ::fchmod(descriptor.get(), *finalMode) != 0) {
            throwFileError("Cannot set the permissions of", path, errno);
        }
        if (::fsync(descriptor.get()) != 0 || ::fstat(descriptor.get(), &written) != 0) {
            throwFileError("Cannot write", path, errno);
        }
        if (const int error = descriptor.close(); error != 0) {
            throwFileError("Cannot write", path, error);
        }
        replaced = putInPlace(temporary, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Until the folder is flushed the rename may not outlast a crash: a failed flush is a
    // failed write, and a caller that goes on to delete what the old file named must not.
    if (const int error = flushFolder(folder); error != 0) {
        takeBack(temporary, path, replaced, written);
        throwFileError("Cannot flush to disk", path, error);
    }
    if (replaced == Replaced::keptAside) {
        ::unlink(temporary.c_str());
    }
}

namespace {

// Reads an open file to its end; with a bound, more bytes than that fail (a file may grow
// after its size was looked at).
std::string readToEnd(int fd, const std::string& path, std::optional<std::size_t> maximumBytes)
{
    std::string contents;
    std::array<char, 65536> buffer{};
    while (true) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("Cannot read", path, errno);
        }
        if (count == 0) {
            return contents;
        }
        contents.append(buffer.data(), static_cast<std::size_t>(count));
        if (maximumBytes && contents.size() > *maximumBytes) {
            throw FileError("Cannot read " + path + ": larger than " + std::to_string(*maximumBytes) + " bytes");
        }
    }
}

// What an open for reading found: absent when nothing is at the path (the open failed with
// errno ENOENT or ENOTDIR); any other failure and a folder throw.
std::optional<struct stat> openedForReading(const UniqueFd& descriptor, const std::string& path)
{
    if (!descriptor.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throwFileError("Cannot read", path, errno);
    }
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) {
        throwFileError("Cannot read", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throwFileError("Cannot read", path, EISDIR);
    }
    return info;
}

void judgeReached(const std::string& path, const OwnFolderWalk::Reached& reached, OtherOwner otherOwner);

// A link the rules refuse, told apart from one that could not be looked at: a writer
// replaces the first, and keeps its hands off the second.
class LinkRefused final : public FileError {
public:
    using FileError::FileError;
};

// What the user's own link leads to, held as it was judged.
struct LinkedFile {
    UniqueFd folder;
    std::string name;
    std::string path;
};

// Follows the symbolic link at `path` as a file of ours may be followed: only the user's
// own link, read through the descriptor whose owner was looked at, and only into a folder
// that checkOwnFolder takes, held open as judged, so that no one else can have put the
// file there or swap it. Absent when that folder is not there.
std::optional<LinkedFile> followUsersLink(const std::string& path)
{
    const UniqueFd link(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!link.valid() || ::fstat(link.get(), &info) != 0) {
        throwFileError("Cannot read", path, errno);
    }
    if (!S_ISLNK(info.st_mode)) {
        throw LinkRefused("Cannot read " + path + ": it was replaced as it was read");
    }
    if (info.st_uid != ::geteuid()) {
        throw LinkRefused("Cannot read " + path + ": a symbolic link another user owns", FileError::Kind::permissionDenied);
    }
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlinkat(link.get(), "", buffer.data(), buffer.size());
    if (length < 0) {
        throwFileError("Cannot read", path, errno);
    }
    if (static_cast<std::size_t>(length) == buffer.size()) {
        throwFileError("Cannot read", path, ENAMETOOLONG);
    }
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (!target.starts_with('/')) {
        target = appendingPathComponent(deletingLastPathComponent(path), target);
    }
    target = standardizedPath(target);
    const std::string folder = deletingLastPathComponent(target);
    std::optional<OwnFolderWalk::Reached> reached = OwnFolderWalk::open(folder, std::nullopt);
    if (!reached) {
        return std::nullopt;
    }
    judgeReached(folder, *reached, OtherOwner::acceptedWhenClosed);
    return LinkedFile{std::move(reached->folder), lastPathComponent(target), target};
}

// A file of ours, opened without waiting for a FIFO's writer and without following a link
// but the user's own; absent when nothing is there.
std::optional<UniqueFd> openOwnFile(const std::string& path, OwnFileLink links)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    UniqueFd descriptor(::open(path.c_str(), flags));
    if (!descriptor.valid() && errno == ELOOP) {
        if (links == OwnFileLink::refused) {
            throw FileError("Cannot read " + path + ": a symbolic link");
        }
        const std::optional<LinkedFile> linked = followUsersLink(path);
        if (!linked) {
            return std::nullopt;
        }
        descriptor.reset(::openat(linked->folder.get(), linked->name.c_str(), flags));
        if (!descriptor.valid() && errno == ELOOP) {
            throw FileError("Cannot read " + path + ": its link leads to another link (" + linked->path + ")");
        }
        // Looked at while the folder is still held: its closing could change errno.
        return openedForReading(descriptor, path) ? std::optional<UniqueFd>(std::move(descriptor)) : std::nullopt;
    }
    if (!openedForReading(descriptor, path)) {
        return std::nullopt;
    }
    return descriptor;
}

// Whether what was opened is a file the user alone has put there: theirs, and with no
// second name that someone else could have linked in from where they can write it.
bool isUsersOnlyFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

}  // namespace

std::optional<std::string> PlatformKit::readFileIfExists(const std::string& path)
{
    const UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!openedForReading(descriptor, path)) {
        return std::nullopt;
    }
    return readToEnd(descriptor.get(), path, std::nullopt);
}

std::optional<std::string> PlatformKit::readOwnRegularFileIfExists(const std::string& path, std::size_t maximumBytes,
                                                                   OwnFileLink links)
{
    const std::optional<UniqueFd> descriptor = openOwnFile(path, links);
    if (!descriptor) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(descriptor->get(), &info) != 0) {
        throwFileError("Cannot read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError("Cannot read " + path + ": not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maximumBytes) {
        throw FileError("Cannot read " + path + ": larger than " + std::to_string(maximumBytes) + " bytes");
    }
    if (info.st_uid != ::geteuid()) {
        throw FileError("Cannot read " + path + ": owned by another user", FileError::Kind::permissionDenied);
    }
    if (!isUsersOnlyFile(info)) {
        throw FileError("Cannot read " + path + ": it has another name (a hard link)", FileError::Kind::permissionDenied);
    }
    return readToEnd(descriptor->get(), path, maximumBytes);
}

namespace {

// A link that could not be judged is neither written through nor replaced: the user's
// own link may be behind it, and another's could be.
[[noreturn]] void throwUnjudgedLink(const std::string& path, const std::string& why, FileError::Kind kind)
{
    throw FileError("Cannot write " + path + ": its link cannot be checked (" + why + ")", kind);
}

}  // namespace

std::string PlatformKit::ownFileWritePath(const std::string& path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return path;
        }
        throwUnjudgedLink(path, errnoText(error), FileError::kindForErrno(error));
    }
    if (!S_ISLNK(entry.st_mode)) {
        return path;
    }
    std::optional<LinkedFile> linked;
    try {
        linked = followUsersLink(path);
    } catch (const LinkRefused&) {
        return path;  // a link the reader refuses is not written through: it is replaced
    } catch (const FileError& error) {
        const FileError::Refusal* why = error.refusal();
        if (why == nullptr || why->reason == FileError::Refusal::Reason::uncheckable) {
            throwUnjudgedLink(path, error.what(), error.kind());
        }
        return path;
    }
    if (!linked) {
        return path;
    }
    const UniqueFd file(::openat(linked->folder.get(), linked->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const int opening = errno;
    struct stat info {};
    if (!file.valid() && opening != ENOENT && opening != ELOOP) {
        throwUnjudgedLink(path, "cannot open " + linked->path + ": " + errnoText(opening),
                          FileError::kindForErrno(opening));
    }
    if (file.valid() && ::fstat(file.get(), &info) != 0) {
        const int error = errno;
        throwUnjudgedLink(path, "cannot look at " + linked->path + ": " + errnoText(error), FileError::kindForErrno(error));
    }
    return file.valid() && isUsersOnlyFile(info) ? linked->path : path;
}

std::optional<std::string> PlatformKit::readFile(const std::string& path)
{
    try {
        return readFileIfExists(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void PlatformKit::createDirectories(const std::string& path, std::optional<mode_t> mode)
{
    if (path.empty()) {
        return;
    }
    const bool absolute = path.front() == '/';
    std::string current = absolute ? "" : ".";
    for (const std::string_view component : splitPathComponents(path)) {
        current += '/';
        current += component;
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                throwFileError("Cannot create the folder", path, ENOTDIR);
            }
            continue;
        }
        if (::mkdir(current.c_str(), mode.value_or(0777)) != 0) {
            if (errno == EEXIST && isDirectory(current)) {
                continue;  // created by someone else meanwhile
            }
            throwFileError("Cannot create the folder", path, errno);
        }
        if (mode && ::chmod(current.c_str(), *mode) != 0) {
            throwFileError("Cannot set the permissions of", current, errno);
        }
    }
}

namespace {

// The rules of ensureOwnFolder for the folder itself, once the way to it was judged.
void judgeReached(const std::string& path, const OwnFolderWalk::Reached& reached, OtherOwner otherOwner)
{
    const struct stat& info = reached.info;
    if (info.st_uid == ::geteuid()) {
        // Whoever else can write to it could have put anything there: it is refused for
        // every use, and left as the user set it for them to change.
        if (const std::optional<std::string> remedy
            = WriteAccess::remedyForOthersWrite(reached.folder.get(), info, path, path)) {
            throw FileError({FileError::Refusal::Reason::othersWrite, path, {}, *remedy});
        }
        return;
    }
    if (WriteAccess::remedyForOthersWrite(reached.folder.get(), info, path, path)) {
        throw FileError({FileError::Refusal::Reason::otherOwnerOthersWrite, path, {}, {}});
    }
    // Only root's folder may be shared: a program in another user's folder is never
    // started, so nothing is put there either.
    if (reached.throughLink || otherOwner == OtherOwner::refused || info.st_uid != 0) {
        throw FileError({FileError::Refusal::Reason::otherOwner, path, {}, {}});
    }
}

}  // namespace

void PlatformKit::ensureOwnFolder(const std::string& path, mode_t mode, OtherOwner otherOwner)
{
    // Walked from "/" by descriptor, so the mode goes to the folder that was made: a link
    // swapped in after the look receives nothing. A folder that was there keeps the mode
    // its owner chose.
    const std::optional<OwnFolderWalk::Reached> reached = OwnFolderWalk::open(path, mode);
    judgeReached(path, *reached, otherOwner);
}

bool PlatformKit::checkOwnFolder(const std::string& path, OtherOwner otherOwner)
{
    return openOwnFolder(path, otherOwner).valid();
}

PlatformKit::UniqueFd PlatformKit::openOwnFolder(const std::string& path, OtherOwner otherOwner)
{
    std::optional<OwnFolderWalk::Reached> reached = OwnFolderWalk::open(path, std::nullopt);
    if (!reached) {
        return UniqueFd();
    }
    judgeReached(path, *reached, otherOwner);
    return std::move(reached->folder);
}

void PlatformKit::requireClosedToOthers(const std::string& path, const std::string& folder)
{
    const std::string top = standardizedPath(folder);
    std::string current = standardizedPath(path);
    while (true) {
        // Judged by a descriptor of what is there, the link itself for a link.
        const UniqueFd item(::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!item.valid() || ::fstat(item.get(), &info) != 0) {
            if (errno != ENOENT) {
                throw FileError({FileError::Refusal::Reason::uncheckable, path, current, errnoText(errno)});
            }
        } else if (info.st_uid != ::geteuid() && info.st_uid != 0) {
            throw FileError({FileError::Refusal::Reason::otherOwnerOnTheWay, path, current, {}});
        } else if (!S_ISLNK(info.st_mode)) {  // a link's own mode means nothing
            if (const std::optional<std::string> remedy
                = WriteAccess::remedyForOthersWrite(item.get(), info, current, path)) {
                throw FileError({FileError::Refusal::Reason::othersWriteOnTheWay, path, current, *remedy});
            }
        }
        if (!isStrictlyInside(current, top)) {
            return;
        }
        current = deletingLastPathComponent(current);
    }
}

void PlatformKit::moveItemWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throwFileError("Cannot move " + from + " to", to, errno);
    }
    // No RENAME_NOREPLACE on this file system: link() refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        throwFileError("Cannot move " + from + " to", to, errno);
    }
    if (::unlink(from.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        ::unlink(to.c_str());
        throwFileError("Cannot move " + from + " to", to, error);
    }
}

void PlatformKit::replaceItem(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throwFileError("Cannot replace", to, errno);
    }
}

bool PlatformKit::fileExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool PlatformKit::pathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool PlatformKit::isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PlatformKit::isExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

std::string refusalText(const FileError::Refusal& refusal)
{
    const std::string& culprit = refusal.culprit;
    std::string reason;
    switch (refusal.reason) {
    case FileError::Refusal::Reason::otherOwner:
        reason = "another user owns it";
        break;
    case FileError::Refusal::Reason::otherOwnerOthersWrite:
        reason = "another user owns it and others can write to it";
        break;
    case FileError::Refusal::Reason::othersWrite:
        reason = "others can write to it (" + refusal.remedy + ")";
        break;
    case FileError::Refusal::Reason::otherOwnerOnTheWay:
        reason = "another user owns " + culprit;
        break;
    case FileError::Refusal::Reason::otherOwnersLink:
        reason = "another user owns the link " + culprit;
        break;
    case FileError::Refusal::Reason::othersWriteOnTheWay:
        reason = "others can write to " + culprit + " (" + refusal.remedy + ")";
        break;
    case FileError::Refusal::Reason::replacedAsMade:
        reason = "another user replaced " + culprit + " as it was made";
        break;
    case FileError::Refusal::Reason::uncheckable:
        reason = "cannot check " + culprit + " (" + refusal.remedy + ")";
        break;
    }
    return "Refusing " + refusal.path + ": " + reason;
}

}  // namespace

FileError::FileError(Refusal refusal)
    : std::runtime_error(refusalText(refusal))
    , m_kind(Kind::refused)
    , m_refusal(std::make_shared<const Refusal>(std::move(refusal)))
{
}

FileError::Kind FileError::kindForErrno(int error) noexcept
{
    switch (error) {
    case ENOENT:
        return Kind::notFound;
    case EACCES:
    case EPERM:
        return Kind::permissionDenied;
    default:
        return Kind::failed;
    }
}

// The lock file is open: what failed is the request, whatever errno says.
[[noreturn]] static void throwLockFailed(const std::string& lockPath, int error)
{
    throw FileError("Cannot lock " + lockPath + ": " + errnoText(error), FileError::Kind::lockFailed);
}

FileLock::FileLock(const std::string& lockPath, Mode mode, mode_t createMode,
                   std::optional<std::chrono::milliseconds> waitLimit)
{
    const std::string folder = deletingLastPathComponent(lockPath);
    if (!folder.empty() && !isDirectory(folder)) {
        createDirectories(folder);
    }
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd >= 0) {
        ::fchmod(fd, createMode);  // exactly the asked mode, whatever the umask
    } else if (errno == EEXIST) {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // flock needs no write access
        }
    }
    if (fd < 0) {
        throwFileError("Cannot open the lock file", lockPath, errno);
    }
    const int operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    if (!waitLimit) {
        while (::flock(fd, operation) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd);
                throwLockFailed(lockPath, error);
            }
        }
        m_fd = fd;
        return;
    }
    // flock has no time-out: poll the non-blocking form with a growing pause (1 ms to
    // 50 ms), so a short wait is answered quickly and a long one costs little.
    const auto deadline = std::chrono::steady_clock::now() + std::max(*waitLimit, std::chrono::milliseconds(0));
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, operation | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK) {
            ::close(fd);
            throwLockFailed(lockPath, error);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::close(fd);
            throw FileError("Timed out waiting for the lock " + lockPath, FileError::Kind::lockTimedOut);
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

std::string PlatformKit::expandTilde(std::string_view path)
{
    if (!path.starts_with('~')) {
        return std::string(path);
    }
    const std::size_t slash = path.find('/');
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::optional<std::string> home = user.empty() ? homeDirectory() : homeDirectoryOfUser(std::string(user));
    if (!home) {
        return std::string(path);
    }
    if (slash == std::string_view::npos) {
        return *home;
    }
    return appendingPathComponent(*home, path.substr(slash + 1));
}

std::string PlatformKit::standardizedPath(std::string_view path)
{
    if (path.empty()) {
        return {};
    }
    const std::string expanded = expandTilde(path);
    const bool absolute = expanded.front() == '/';

    std::vector<std::string> components;
    for (const std::string_view component : splitPathComponents(expanded)) {
        if (component == ".") {
            continue;
        }
        if (component == ".." && absolute) {
            // The real parent: through a link, ".." leads to the parent of its target.
            if (!components.empty()) {
                const std::string soFar = joinComponents(true, components);
                if (isSymbolicLink(soFar)) {
                    if (const auto target = realPath(soFar)) {
                        components.clear();
                        for (const std::string_view part : splitPathComponents(*target)) {
                            components.emplace_back(part);
                        }
                    }
                }
            }
            if (!components.empty()) {
                components.pop_back();
            }
            continue;
        }
        components.emplace_back(component);
    }

    if (!absolute && components.empty()) {
        return ".";
    }
    return joinComponents(absolute, components);
}

std::string PlatformKit::lastPathComponent(std::string_view path)
{
    const std::string_view trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") {
        return {};
    }
    const std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string PlatformKit::deletingLastPathComponent(std::string_view path)
{
    const std::string_view trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") {
        return "/";
    }
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view parent = withoutTrailingSlashes(trimmed.substr(0, slash + 1));
    return std::string(parent);
}

std::string PlatformKit::appendingPathComponent(std::string_view base, std::string_view component)
{
    std::string result(withoutTrailingSlashes(base));
    std::string_view rest = component;
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    rest = withoutTrailingSlashes(rest);
    if (rest.empty() || rest == "/") {
        return result;
    }
    if (!result.empty() && result.back() != '/') {
        result += '/';
    }
    // Inner runs of slashes collapse to one, as the platform's path joining does.
    for (const char c : rest) {
        if (c == '/' && result.back() == '/') {
            continue;
        }
        result += c;
    }
    return result;
}

std::optional<FileStamp> PlatformKit::fileStamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9,
                     info.st_ino, info.st_size};
}

bool PlatformKit::isStrictlyInside(std::string_view path, std::string_view folder)
{
    // The root is the one standardized folder that already ends in "/".
    const std::size_t prefixLength = folder.ends_with('/') ? folder.size() : folder.size() + 1;
    return !folder.empty() && path.size() > prefixLength && path.starts_with(folder)
        && path[prefixLength - 1] == '/';
}
