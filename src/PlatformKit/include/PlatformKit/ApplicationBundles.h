#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlatformKit {

/// The first application bundle "<root>/<name>.app", roots in order and entries by name,
/// whose Contents/Info.plist has CFBundleIdentifier equal to `bundleID`; what the desktop
/// would start for "open -b <id>". Reads only; absent when none matches.
[[nodiscard]] std::optional<std::string> applicationBundleWithIdentifier(std::string_view bundleID,
                                                                         const std::vector<std::string>& roots);

}  // namespace PlatformKit
