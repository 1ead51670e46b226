#pragma once

#include <string_view>

namespace PlatformKit {

/// Not empty, not "." or "..", without "/" or NUL: a name that, joined to a folder,
/// names an entry of that folder and nothing else. For names read from outside that
/// become file names.
[[nodiscard]] constexpr bool isSinglePathComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

}  // namespace PlatformKit
