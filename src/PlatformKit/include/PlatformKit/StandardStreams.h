#pragma once

#include <string_view>

namespace PlatformKit {

/// Writes all the bytes to standard error with write(2), unbuffered, so a line is not
/// lost or interleaved with buffered output when the process ends or replaces itself.
/// Errors are ignored: diagnostics must never stop the caller.
void writeToStandardError(std::string_view text) noexcept;

}  // namespace PlatformKit
