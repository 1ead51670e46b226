#pragma once

#include <cstdint>
#include <string>
#include <system_error>

/// Moving, copying and removing whole items (files, folders, links), and the Trash.
/// Every function throws FileError "<action> <path>: <the system's reason>" on failure.
namespace PlatformKit {

/// Renames the item; both paths must lie on one file system. An existing item at `to`
/// is replaced only where rename(2) replaces it (a file, or an empty folder).
void moveItem(const std::string& from, const std::string& to);

/// Copies the item, a folder with everything inside it, to `to`, which must not exist;
/// also across file systems. Symbolic links are copied as links, never followed; modes
/// are kept, set-id bits and read-only folders included. A special file (FIFO, socket,
/// device) inside fails the copy. A failed copy leaves nothing at `to`.
void copyItem(const std::string& from, const std::string& to);

/// Removes the item and, for a folder, everything inside it; a link is removed, not its
/// target. Nothing at the path is an error (notFound).
void removeItem(const std::string& path);

/// removeItem() for clean-ups that must not throw: the failure in `error`, and nothing at
/// the path is no failure. Folders unpacked without write permission would keep their
/// contents, so on a first failure their owner permissions are added and it tries once
/// more (removeItem does the same). Answers how many entries it removed: none when
/// nothing was there (someone else removed it first).
std::uintmax_t removeTree(const std::string& path, std::error_code& error);

/// Moves the item to the user's Trash (the freedesktop Trash, through GIO). GIO reads
/// HOME and XDG_DATA_HOME once per process, at its first use.
void trashItem(const std::string& path);

}  // namespace PlatformKit
