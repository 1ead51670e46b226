#pragma once

#include <cstdint>
#include <string>

namespace CommandKit {

/// The outcome of one child process. A child that fails to start is exit code 127
/// with the platform's description of the launch error in `stderr`.
struct CommandResult {
    std::string stdout;  ///< decoded as UTF-8, each invalid sequence replaced by U+FFFD
    std::string stderr;
    std::int32_t exitCode = 0;  ///< exit status, or the signal number when ended by a signal

    [[nodiscard]] bool ok() const { return exitCode == 0; }
    /// `stdout` without the white space and line breaks at both ends.
    [[nodiscard]] std::string trimmedStdout() const;

    bool operator==(const CommandResult&) const = default;
};

}  // namespace CommandKit
