#pragma once

#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace CommandKit {

namespace Detail {
struct RunningProcessState;
}

/// A child started by CommandKitSync::spawn. A thread of its own waits for the child,
/// so it is reaped as soon as it exits, whether or not the handle is still held.
/// Dropping the handle leaves the child running. Safe to use from any thread.
class RunningProcess final {
public:
    explicit RunningProcess(std::shared_ptr<Detail::RunningProcessState> state);
    RunningProcess(RunningProcess&&) noexcept = default;
    RunningProcess& operator=(RunningProcess&&) noexcept = default;
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    ~RunningProcess();

    [[nodiscard]] std::int32_t processIdentifier() const;
    [[nodiscard]] bool isRunning() const;
    /// Sends SIGTERM while the child runs; no effect once it has exited.
    void terminate();
    /// Blocks until the child has exited and been reaped; returns its exit status
    /// (the signal number when a signal ended it).
    std::int32_t waitUntilExit();

private:
    // Shared with the waiting thread, which may outlive the handle.
    std::shared_ptr<Detail::RunningProcessState> m_state;
};

}  // namespace CommandKit
