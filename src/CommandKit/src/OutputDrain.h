#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace CommandKit::Detail {

/// One output pipe being collected: its read end (not owned) and the bytes read so far.
struct PipeCapture {
    int fd = -1;
    std::string bytes;
};

struct DrainPolicy {
    /// Seconds after the start: SIGTERM then, SIGKILL from one second later on every
    /// poll until the child is gone. Absent: the child is never ended on our account.
    std::optional<double> terminateAfter;
    /// After the exit, how long the pipes may take to reach end of file. A process the
    /// child left behind may hold them open; its output after this is not waited for.
    double pipeGraceAfterExit = 0.4;
};

/// The output drain shared by the runners and the waits: blocks in poll() on the pipes
/// and the child's pidfd, reads up to 64 KiB per ready pipe, notices the exit at once
/// (within one 10 ms poll without a pidfd), enforces the policy's deadline and reaps the
/// child with waitpid on its own pid. `beforeReap` runs once the exit is known but while
/// the pid is still ours (a zombie), so a signal sent under the same lock never reaches
/// a recycled pid. Returns the exit status, or the signal number when a signal ended it.
std::int32_t drainUntilExit(pid_t pid, int pidFd, std::span<PipeCapture> pipes, const DrainPolicy& policy,
                            const std::function<void()>& beforeReap = {});

}  // namespace CommandKit::Detail
