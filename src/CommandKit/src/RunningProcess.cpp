/*
 * Lets a caller watch, signal and await a child whose state it shares with the thread running
 * waitForExit(). That thread drains without pipes or a deadline, clears running under the lock
 * before the reap, then stores the exit code and wakes the waiters.
 */
#include "CommandKit/RunningProcess.h"

#include "OutputDrain.h"
#include "RunningProcessState.h"

#include <csignal>

using namespace CommandKit;

void Detail::RunningProcessState::waitForExit(int pidFd)
{
    const DrainOutcome outcome = drainUntilExit(pid, pidFd, {}, {}, [this] {
        const std::lock_guard guard(lock);
        running = false;
    });
    const std::lock_guard guard(lock);
    exitCode = outcome.exitCode;
    exited.notify_all();
}

RunningProcess::RunningProcess(std::shared_ptr<Detail::RunningProcessState> state)
    : m_state(std::move(state))
{
}

RunningProcess::~RunningProcess() = default;

std::int32_t RunningProcess::processIdentifier() const
{
    return m_state->pid;
}

bool RunningProcess::isRunning() const
{
    const std::lock_guard guard(m_state->lock);
    return m_state->running;
}

void RunningProcess::terminate()
{
    // Under the lock: while `running` is set the child is not reaped, so the pid is still ours.
    const std::lock_guard guard(m_state->lock);
    if (m_state->running)
        ::kill(m_state->pid, SIGTERM);
}

std::int32_t RunningProcess::waitUntilExit()
{
    std::unique_lock lock(m_state->lock);
    // Waits for the exit code, not for running to turn false: between the two the child is still
    // being reaped and no code is stored yet.
    m_state->exited.wait(lock, [this] { return m_state->exitCode.has_value(); });
    return *m_state->exitCode;
}
