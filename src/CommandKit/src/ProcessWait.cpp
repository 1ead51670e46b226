/*
 * Waits for a child, given only its pid, until it exits or the deadline ends it, and returns its
 * exit code, together with the output of two caller-owned pipes in the second form.
 */
#include "CommandKit/ProcessWait.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include <array>

using namespace CommandKit;

std::int32_t ProcessWait::untilExit(pid_t pid, double deadlineSeconds)
{
    const PlatformKit::UniqueFd pidFd(Detail::openPidFd(pid));
    // An empty span: there is no output to collect, only the exit.
    return Detail::drainUntilExit(pid, pidFd.get(), {}, {deadlineSeconds, 0.4, {}}).exitCode;
}

ProcessWait::CollectedOutput ProcessWait::untilExit(pid_t pid, int stdoutFd, int stderrFd, double deadlineSeconds)
{
    const PlatformKit::UniqueFd pidFd(Detail::openPidFd(pid));
    std::array<Detail::PipeCapture, 2> pipes{{{stdoutFd, {}}, {stderrFd, {}}}};
    const std::int32_t exitCode = Detail::drainUntilExit(pid, pidFd.get(), pipes, {deadlineSeconds, 0.4, {}}).exitCode;
    return {std::move(pipes[0].bytes), std::move(pipes[1].bytes), exitCode};
}
