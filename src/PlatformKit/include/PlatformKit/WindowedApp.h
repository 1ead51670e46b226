#pragma once

#include <string>

namespace PlatformKit {

/// True when the executable lies in `<X>.app/Contents/MacOS` and that bundle's
/// `Contents/Info.plist` has a non-empty CFBundleIdentifier: the windowed application
/// itself, as opposed to a helper or a command-line tool.
[[nodiscard]] bool isWindowedAppExecutable(const std::string& executablePath);

/// isWindowedAppExecutable of the running executable.
[[nodiscard]] bool isRunningAsWindowedApp();

}  // namespace PlatformKit
