#pragma once

#include "PlatformKit/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace PlatformKit {

/// A file operation failed; what() names the path and the system's reason, kind() lets
/// callers tell the cases apart without reading the text.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        failed,           ///< any other failure
        notFound,         ///< the path (or a folder on it) does not exist
        permissionDenied, ///< EACCES or EPERM
        lockTimedOut,     ///< a FileLock's wait limit ran out
        lockFailed,       ///< a FileLock's file opened, but the lock request on it failed
        refused,          ///< a folder whose owner or mode (or the way to it) others could use
    };
    /// Why a folder was refused, so that a caller can say it in the user's language.
    struct Refusal {
        enum class Reason {
            otherOwner,              ///< "another user owns it"
            otherOwnerOthersWrite,   ///< "another user owns it and others can write to it"
            othersWrite,             ///< "others can write to it (<remedy>)"
            otherOwnerOnTheWay,      ///< "another user owns <culprit>"
            otherOwnersLink,         ///< "another user owns the link <culprit>"
            othersWriteOnTheWay,     ///< "others can write to <culprit> (<remedy>)"
            replacedAsMade,          ///< "another user replaced <culprit> as it was made"
            uncheckable,             ///< "cannot check <culprit> (<the system's reason>)"
        };
        Reason reason = Reason::otherOwner;
        std::string path;     ///< the folder refused
        std::string culprit;  ///< the folder or link at fault on the way, when not the folder itself;
                              ///< for a check that could not finish: what could not be checked
        std::string remedy;   ///< for others' write: the command that takes it away ("chmod o-w <folder>");
                              ///< for a check that could not finish: the system's reason
        bool operator==(const Refusal&) const = default;
    };

    explicit FileError(const std::string& message, Kind kind = Kind::failed)
        : std::runtime_error(message), m_kind(kind) {}
    /// A refusal (kind refused); what() is "Refusing <path>: <reason>".
    explicit FileError(Refusal refusal);
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    /// Why, when this is a refusal of a folder.
    [[nodiscard]] const Refusal* refusal() const noexcept { return m_refusal.get(); }
    /// The kind an errno value stands for.
    [[nodiscard]] static Kind kindForErrno(int error) noexcept;

private:
    Kind m_kind;
    // Shared: copying an exception must not throw.
    std::shared_ptr<const Refusal> m_refusal;
};

/// Writes the bytes to a temporary file in the same folder, then renames it over the
/// path, so readers see the old file or the new one, never a torn one. Parent folders
/// are created. With a mode, the file gets exactly that mode (also over an existing file);
/// without one, an existing file keeps its mode and a new one gets 0666 less the umask.
/// The folder is flushed after the rename; a flush that fails is a failed write. Throws
/// FileError; on failure the old file is unchanged (after a failed flush, put back: a new
/// file goes again) and no temporary file is left. Only an old entry that is not a regular
/// file, or one on a file system that cannot exchange two names, stays replaced by the new
/// file after a failed flush; so does one whose exchange back fails, its copy then kept
/// under the temporary name (".<name>.tmp-" and ten letters or digits).
void writeFileAtomically(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

/// The whole file; absent when it does not exist or cannot be read. For readers to whom
/// both mean "nothing there"; whoever writes the file back uses readFileIfExists.
[[nodiscard]] std::optional<std::string> readFile(const std::string& path);

/// The whole file; absent only when nothing is at the path (ENOENT, ENOTDIR). Throws
/// FileError when something is there that cannot be read (EACCES, EIO, a folder …).
[[nodiscard]] std::optional<std::string> readFileIfExists(const std::string& path);

/// Whether a file of ours may be reached through a symbolic link.
enum class OwnFileLink {
    usersOwn,  ///< the user's own link to the user's own file (a dotfile manager's) is followed
    refused,   ///< no link is followed: a file the program wrote for itself and then acts on
};

/// How every file of ours is read (the stores, the credentials, the preferences, the
/// notes): absent only when nothing is at the path. Anything but a regular file of the
/// user's with no second name (a hard link) throws FileError at once, without waiting and
/// without reading it whole: a FIFO, a device, a folder, another user's file, a file of
/// more than `maximumBytes`. A symbolic link is followed only with OwnFileLink::usersOwn,
/// only when the user owns it, only to a file (no further link) in a folder that
/// checkOwnFolder takes, and the same rules then hold for that file; a link whose folder
/// is not there leads to nothing (absent).
[[nodiscard]] std::optional<std::string> readOwnRegularFileIfExists(const std::string& path, std::size_t maximumBytes,
                                                                    OwnFileLink links = OwnFileLink::usersOwn);

/// Where a file of ours is written: behind the user's own link when readOwnRegularFileIfExists
/// reads the file there (so the link a dotfile manager keeps stays, and the file it keeps
/// changes), else the path itself, whatever is there then being replaced as a whole.
/// Throws FileError when what is there cannot be judged (a look at the link, at the folder
/// it leads to or at its file failed): the save then changes nothing.
[[nodiscard]] std::string ownFileWritePath(const std::string& path);

/// Creates the folder and its parents; throws FileError.
void createDirectories(const std::string& path, std::optional<mode_t> mode = std::nullopt);

/// Whether ensureOwnFolder takes a folder of root's that only root can write to (a shared
/// install folder an administrator made), or refuses it (a private folder of ours). A
/// folder of any other user is refused either way.
enum class OtherOwner { acceptedWhenClosed, refused };

/// A folder of ours with a fixed mode whatever the umask: created with exactly `mode`
/// (missing parents 0755), each made folder opened from its parent without following a
/// link and its mode set through that descriptor; an existing one keeps its mode. The
/// way there is judged by descriptor from "/": every folder from the home folder down
/// (all the way up for a folder outside it, and wherever a link leads) must belong to the
/// user or root and be closed to others (no write for others, for a group but the user's
/// or root's private one, or for another user or group in its access list; the sticky bit
/// closes only a folder of root's outside the home folder, such as the temporary folder),
/// and only links of the user or root are followed (the user's own link, to a folder on
/// another disk, works; the rule then applies to the folder it leads to, which must be
/// ours). Throws FileError when no folder is there, when the way there breaks those rules
/// or cannot be checked (kind refused; the text names the folder at fault and what to
/// change, or why it could not be checked), when others can write to the folder (ours
/// too: its mode is the user's to change; the sticky bit does not close it), and when
/// another user than root owns it (refused before it is opened), or root behind a link or
/// with OtherOwner::refused.
void ensureOwnFolder(const std::string& path, mode_t mode, OtherOwner otherOwner = OtherOwner::acceptedWhenClosed);

/// ensureOwnFolder's verdict on a folder that is already there, changing nothing: false
/// when nothing is there; throws the same FileError where ensureOwnFolder would refuse.
[[nodiscard]] bool checkOwnFolder(const std::string& path, OtherOwner otherOwner);

/// As checkOwnFolder, handing over the folder it judged, opened from its parent
/// (O_RDONLY|O_DIRECTORY, no link followed): what is done through it is done in the folder
/// that was judged, whatever its path names meanwhile. Invalid when nothing is there.
[[nodiscard]] UniqueFd openOwnFolder(const std::string& path, OtherOwner otherOwner);

/// Throws FileError (refused) unless `path` and every folder above it up to `folder`
/// belong to the user or root and no other user can write to them, through others, a
/// shared group or an access list (the sticky bit closes none of them), or when one of
/// them cannot be checked; links are judged by their owner, not followed. Nothing there
/// is no error.
void requireClosedToOthers(const std::string& path, const std::string& folder);

[[nodiscard]] bool fileExists(const std::string& path);       // anything at the path (no link following)
[[nodiscard]] bool pathExists(const std::string& path);       // a file or folder; a link only when its target exists
[[nodiscard]] bool isDirectory(const std::string& path);      // follows links
[[nodiscard]] bool isExecutableFile(const std::string& path); // regular file with an execute bit for us

/// A scoped flock on a lock file (created, with its parent folders, with exactly the given
/// mode when missing; never deleted); released on destruction. Separate FileLock objects
/// exclude each other also within one process.
class FileLock final {
public:
    enum class Mode { shared, exclusive };
    /// Blocks until the lock is held, or at most waitLimit when one is given. Throws
    /// FileError when the file cannot be made or opened (kind by the cause), when the
    /// lock request on the open file fails (lockFailed), and when the wait limit ran out
    /// (lockTimedOut).
    FileLock(const std::string& lockPath, Mode mode, mode_t createMode = 0600,
             std::optional<std::chrono::milliseconds> waitLimit = std::nullopt);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

/// Moves the file at `from` to `to` in one step only when nothing is at `to`: renameat2
/// with RENAME_NOREPLACE, or where the file system lacks it a hard link then removing
/// `from`. `to` is never overwritten. Throws FileError ("File exists" when something is
/// there); `from` stays in place on failure.
void moveItemWithoutReplacing(const std::string& from, const std::string& to);

/// Renames `from` over `to` in one step (readers see the old file or the new one). Throws
/// FileError; on failure both stay as they were.
void replaceItem(const std::string& from, const std::string& to);

/// The platform's path standardization: a leading "~" expanded to the home folder,
/// empty and "." components removed, ".." resolved against the component before it
/// (in absolute paths only; through a symbolic link it leads to the target's parent, and
/// "/.." is "/"), a relative path that reduces to nothing gives ".",
/// no trailing slash (except "/"). A leading "/private" stays: unlike on macOS, "/private/x"
/// and "/x" are different places here.
[[nodiscard]] std::string standardizedPath(std::string_view path);

/// "~" or "~/..." expanded with homeDirectory(); "~name" or "~name/..." with that user's
/// home folder from the password database, unchanged when there is no such user;
/// anything else unchanged.
[[nodiscard]] std::string expandTilde(std::string_view path);

/// The last path component ("" for "/"; trailing slashes ignored).
[[nodiscard]] std::string lastPathComponent(std::string_view path);

/// The path without its last component ("/" for "/a", "" for "a").
[[nodiscard]] std::string deletingLastPathComponent(std::string_view path);

/// Joins with exactly one "/" between the parts.
[[nodiscard]] std::string appendingPathComponent(std::string_view base, std::string_view component);

/// True when the standardized `path` lies below the standardized `folder`: it begins with
/// the folder's path and one "/", so neither the folder itself nor a sibling such as
/// "<folder>-other" counts. Purely textual: links are not followed.
[[nodiscard]] bool isStrictlyInside(std::string_view path, std::string_view folder);

}  // namespace PlatformKit

namespace PlatformKit {

/// What a change check needs of a file (links followed): a rewrite that replaces the file
/// changes the inode even when it lands in the same timestamp tick.
struct FileStamp {
    double modificationTime = 0;  ///< seconds since 1970-01-01 UTC, with the fraction
    ino_t inode = 0;
    off_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

/// The file's stamp; absent when it does not exist or cannot be examined.
[[nodiscard]] std::optional<FileStamp> fileStamp(const std::string& path);

}  // namespace PlatformKit
