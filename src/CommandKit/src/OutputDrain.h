#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace CommandKit::Detail {

/// One output pipe being collected: its read end (not owned) and the bytes read so far.
struct PipeCapture {
    int fd = -1;
    std::string bytes;
};

struct DrainPolicy {
    /// Seconds after the start: SIGTERM then, SIGKILL from killAfterTerminate later on
    /// every poll until the child is gone. Absent (or NaN): no deadline.
    std::optional<double> terminateAfter;
    /// After the exit, how long the pipes may take to reach end of file. A process the
    /// child left behind may hold them open; its output after this is not waited for.
    double pipeGraceAfterExit = 0.4;
    /// A request (also one made before the drain starts) ends the child as the deadline does.
    std::stop_token terminateOnStop;
    /// At the deadline SIGKILL at once instead of SIGTERM first (a stop still sends SIGTERM).
    bool killAtDeadline = false;
    /// Runs once when the deadline (not a stop request) is reached, before the signal.
    std::function<void()> onDeadline = {};
    /// When set, each read's bytes go here (pipe index, bytes) instead of into the capture.
    std::function<void(std::size_t, std::string_view)> onRead = {};
    /// Seconds from SIGTERM to the first SIGKILL.
    double killAfterTerminate = 1.0;
};

struct DrainOutcome {
    std::int32_t exitCode = -1;  ///< exit status, the signal number, or -1 when unknown
    bool terminated = false;     ///< the deadline or a stop request signalled the child
};

/// The output drain shared by the runners and the waits: blocks in poll() on the pipes
/// and the child's pidfd, reads up to 64 KiB per ready pipe, notices the exit at once
/// (within one 10 ms poll without a pidfd), enforces the policy's deadline and reaps the
/// child with waitpid on its own pid. `beforeReap` runs once the exit is known but while
/// the pid is still ours (a zombie), so a signal sent under the same lock never reaches
/// a recycled pid.
DrainOutcome drainUntilExit(pid_t pid, int pidFd, std::span<PipeCapture> pipes, const DrainPolicy& policy,
                            const std::function<void()>& beforeReap = {});

}  // namespace CommandKit::Detail
