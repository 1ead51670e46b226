#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

/// Blocking waits for code that starts a child itself (with its own pipes). The pid must
/// be an unreaped child of this process that nothing else waits for: the wait reaps it.
/// Anything else (a pid of 0 or less, a process that is not our child) is never signalled
/// and gives exit code -1 at once.
namespace CommandKit::ProcessWait {

/// The usual deadline, in seconds.
inline constexpr double defaultTimeout = 8.0;

/// What the collecting wait returns.
struct CollectedOutput {
    std::string standardOutput;  ///< bytes as read
    std::string standardError;
    std::int32_t exitCode = 0;   ///< exit status, or the signal number

    bool operator==(const CollectedOutput&) const = default;
};

/// Blocks until the child has exited. At the deadline (seconds from now; 0 or less:
/// at once) the child is sent SIGTERM, and SIGKILL from one second later until it is
/// gone, so a child that ignores the request cannot keep the caller waiting.
/// Returns the exit status (the signal number when a signal ended it).
std::int32_t untilExit(pid_t pid, double deadlineSeconds);

/// The same, reading both pipes (read ends; not closed here) while it waits, so the child
/// never stops on a full pipe. After the exit, the pipes are read until end of file, but
/// for at most 0.4 s: a process left behind that holds a pipe cannot keep the call waiting.
CollectedOutput untilExit(pid_t pid, int stdoutFd, int stderrFd, double deadlineSeconds);

}  // namespace CommandKit::ProcessWait
