#pragma once

#include <string>

namespace PlatformKit {

/// A new random UUID as upper-case canonical text (8-4-4-4-12).
[[nodiscard]] std::string newUuidString();

}  // namespace PlatformKit
