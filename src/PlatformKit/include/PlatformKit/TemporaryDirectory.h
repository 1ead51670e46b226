#pragma once

#include <string>

namespace PlatformKit {

/// The platform temporary folder: TMPDIR standardized when set and not empty, else
/// "/tmp". Whether it exists is left to the one who uses it: a TMPDIR naming a folder
/// that is gone is still the folder the user chose, and a use that needs it fails there
/// with its own error (never an exception from asking where it is).
[[nodiscard]] std::string temporaryDirectory();

}  // namespace PlatformKit
