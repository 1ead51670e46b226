#pragma once

#include "CommandKit/CommandRunning.h"

#include <spawn.h>

namespace CommandKit {

/// The runner every subsystem uses. Starts the executable directly (no shell, PATH not
/// searched; a name without a slash resolves against the current folder) with a cleaned
/// environment (ToolchainEnvironment) and the null device as standard input, captures
/// both output streams while the child runs, and returns once the child has exited and
/// its pipes are drained (at most 0.4 s after the exit, so a process left behind holding
/// a pipe cannot hang the call).
///
/// Time-out: SIGTERM at the deadline, SIGKILL from one second later until the child is
/// gone. A stop request sends SIGTERM once; nothing is killed later for it. A launch
/// failure is exit code 127 with the platform's error text in `stderr`; when the spawn
/// call itself refused with EAGAIN or EBADF (no child ran) it is tried once more after
/// 100 ms. A child that ran is never started again, whatever it exits with or prints.
/// Stateless: any number of runs may proceed at once from any threads.
class ProcessCommandRunner final : public CommandRunning {
public:
    struct Options {
        /// The child is killed when the thread that runs it ends, the whole program
        /// included (a parent-death signal), so a killed caller leaves no child working
        /// on in its name. The run blocks that thread until the child is gone, so only the
        /// caller's own end ends the child early.
        bool endsWithParent = false;
    };

    ProcessCommandRunner() = default;
    explicit ProcessCommandRunner(Options options) : m_options(options) {}

    using CommandRunning::run;

    /// Starts children with `spawn` in place of posix_spawn (tests make the call fail).
    explicit ProcessCommandRunner(decltype(&::posix_spawn) spawn) : m_spawn(spawn) {}

    CommandResult run(const std::string& executable,
                      const std::vector<std::string>& arguments,
                      std::optional<double> timeout,
                      std::stop_token stop) override;

private:
    Options m_options{};
    decltype(&::posix_spawn) m_spawn = ::posix_spawn;
};

}  // namespace CommandKit
