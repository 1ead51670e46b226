#pragma once

#include <string>

/// Moving, copying and removing whole items (files, folders, links), and the Trash.
/// Every function throws FileError "<action> <path>: <the system's reason>" on failure.
namespace PlatformKit {

/// Renames the item; both paths must lie on one file system. An existing item at `to`
/// is replaced only where rename(2) replaces it (a file, or an empty folder).
void moveItem(const std::string& from, const std::string& to);

/// Copies the item, a folder with everything inside it, to `to`, which must not exist.
/// Symbolic links are copied as links, never followed; modes are kept. A special file
/// (FIFO, socket, device) inside fails the copy. A failed copy may leave a partial one
/// behind: the caller removes it.
void copyItem(const std::string& from, const std::string& to);

/// Removes the item and, for a folder, everything inside it; a link is removed, not its
/// target. Nothing at the path is an error (notFound).
void removeItem(const std::string& path);

/// Moves the item to the user's Trash (the freedesktop Trash, through GIO). GIO reads
/// HOME and XDG_DATA_HOME once per process, at its first use.
void trashItem(const std::string& path);

}  // namespace PlatformKit
