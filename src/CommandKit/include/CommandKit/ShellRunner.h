#pragma once

#include <cstdint>
#include <string>

namespace CommandKit {

/// Runs one command line through the login shell (/bin/zsh -lc) with this program's
/// environment, current folder and standard input unchanged. Unlike ShellCommand::run,
/// output that is not valid UTF-8 comes back empty, a launch failure is exit code -1,
/// and the time-out asks the shell to end (SIGTERM; SIGKILL one second later when it
/// does not). Blocks its caller; never throws.
class ShellRunner final {
public:
    struct Result {
        std::int32_t exitCode = 0;  ///< the shell's status, the signal number, or -1 when it did not start
        std::string stdout;         ///< empty when not valid UTF-8
        std::string stderr;         ///< empty when not valid UTF-8; the launch error's text after a failed start

        bool operator==(const Result&) const = default;
    };

    ShellRunner() = default;
    /// A runner that starts another shell in place of /bin/zsh (for tests).
    explicit ShellRunner(std::string shellPath) : m_shellPath(std::move(shellPath)) {}

    /// `timeout` in seconds; NaN or negative acts as 0, infinite or too large as none.
    [[nodiscard]] Result run(const std::string& command, double timeout) const;

private:
    std::string m_shellPath = "/bin/zsh";
};

}  // namespace CommandKit
