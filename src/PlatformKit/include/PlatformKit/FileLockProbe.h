#pragma once

#include <string>

namespace PlatformKit {

/// Whether some open file holds a flock on the existing file at the path right now: an
/// exclusive lock is tried without waiting and released at once. False when the file
/// is missing or cannot be opened; nothing is ever created.
[[nodiscard]] bool isFileLockHeld(const std::string& path);

}  // namespace PlatformKit
