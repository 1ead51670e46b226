#pragma once

#include <string_view>
#include <vector>

namespace PlatformKit {

/// The non-empty names between the slashes of a path, in order.
[[nodiscard]] std::vector<std::string_view> splitPathComponents(std::string_view path);

}  // namespace PlatformKit
