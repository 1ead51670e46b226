#pragma once

#include <string>

// Puts what was written on disk before a record names it, so a power loss cannot leave a
// record of a tree whose files were never written.
namespace VarnCoreKit::DiskFlush {

/// Everything written on the file system that holds the path (syncfs): a whole unpacked
/// tree at once. Where the file system refuses that, every file and folder below the
/// path is flushed on its own (fsync). Throws PlatformKit::FileError.
void fileSystemOf(const std::string& path);

/// The folder's own entries (fsync of the folder): a rename in it. Throws
/// PlatformKit::FileError.
void folder(const std::string& path);

}  // namespace VarnCoreKit::DiskFlush
