#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace CommandKit::Detail {

/// What a RunningProcess shares with the thread that waits for its child.
struct RunningProcessState {
    explicit RunningProcessState(pid_t childPid) : pid(childPid) {}

    /// Runs on the waiting thread: blocks until the child exits, then reaps it.
    void waitForExit(int pidFd);

    const pid_t pid;
    std::mutex lock;
    std::condition_variable exited;
    bool running = true;  ///< false once the exit is known; the pid is then no longer signalled
    std::optional<std::int32_t> exitCode;
};

}  // namespace CommandKit::Detail
