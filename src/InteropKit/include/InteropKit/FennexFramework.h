#pragma once

#include <string_view>

/// The update framework that applications carry to update themselves from their feed.
namespace InteropKit::FennexFramework {

/// The framework's own bundle identifier. It also names the framework's download cache,
/// a sub-folder of the application's cache folder (~/Library/Caches/<app bundle id>/<this>).
inline constexpr std::string_view bundleIdentifier = "net.kelvane.fennex";

}  // namespace InteropKit::FennexFramework
