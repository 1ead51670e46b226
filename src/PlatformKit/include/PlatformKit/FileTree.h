#pragma once

#include <string>
#include <system_error>

namespace PlatformKit {

/// Removes the item at the path with everything inside it; a symbolic link is removed
/// itself, never followed. Folders unpacked without write permission would keep their
/// contents, so on a first failure their owner permissions are added and it tries once
/// more. `error` holds the failure of that second try; a missing item is no error.
void removeTree(const std::string& path, std::error_code& error);

/// Copies the item at `source` to `destination`, which must not exist: folders, regular
/// files and symbolic links, each with its permission bits (set-id bits included);
/// links are copied as links and never followed, so the copy reaches nothing outside
/// the source. Works across file systems. Throws FileError (also for a device, socket
/// or pipe in the tree); on failure nothing is left at `destination`.
void copyTree(const std::string& source, const std::string& destination);

}  // namespace PlatformKit
