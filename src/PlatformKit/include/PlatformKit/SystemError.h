#pragma once

#include <string>

namespace PlatformKit {

/// The system's text for an errno value ("No such file or directory"). Safe from any
/// thread, unlike strerror.
[[nodiscard]] std::string errnoText(int error);

/// Throws FileError "<action> <path>: <the system's text>" of the kind the errno value
/// stands for.
[[noreturn]] void throwFileError(const std::string& action, const std::string& path, int error);

}  // namespace PlatformKit
