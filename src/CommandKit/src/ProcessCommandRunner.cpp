#include "CommandKit/ProcessCommandRunner.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ToolchainEnvironment.h"

#include "PlatformKit/Sleep.h"
#include "PlatformKit/Text.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>

using namespace CommandKit;

namespace {

// Shared by the attempts of one run and the stop callback, which may fire on any thread
// at any moment: a stop before the launch is applied by set(), one after the exit
// touches nothing.
class ProcessCancellationState final {
public:
    void cancel()
    {
        const std::lock_guard guard(m_lock);
        m_isCancelled = true;
        // Sent under the lock: clear() runs before the child is reaped, so the pid
        // cannot have been recycled while it is stored here.
        if (m_pid)
            ::kill(*m_pid, SIGTERM);
    }

    void set(pid_t pid)
    {
        const std::lock_guard guard(m_lock);
        m_pid = pid;
        if (m_isCancelled)
            ::kill(pid, SIGTERM);
    }

    void clear()
    {
        const std::lock_guard guard(m_lock);
        m_pid.reset();
    }

private:
    std::mutex m_lock;
    std::optional<pid_t> m_pid;
    bool m_isCancelled = false;
};

struct Attempt {
    CommandResult result;
    bool mayRetry = false;  ///< the spawn call refused for a passing reason; no child ran
};

Attempt runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   std::optional<double> timeout, bool endsWithParent, ProcessCancellationState& state,
                   Detail::SpawnFunction spawn)
{
    Detail::LaunchRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = ToolchainEnvironment::sanitizedCurrent();
    request.endsWithParent = endsWithParent;
    request.spawn = spawn;
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(request);
    } catch (const LaunchError& error) {
        const bool passing = error.kind() == LaunchError::Kind::spawn &&
                             (error.errorNumber() == EAGAIN || error.errorNumber() == EBADF);
        return {{"", error.what(), 127}, passing};
    }
    state.set(child.pid);

    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    const std::int32_t exitCode =
        Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, {timeout, 0.4, {}}, [&state] { state.clear(); })
            .exitCode;
    return {{PlatformKit::decodeUtf8Lossy(pipes[0].bytes), PlatformKit::decodeUtf8Lossy(pipes[1].bytes), exitCode}};
}

}  // namespace

CommandResult ProcessCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                        std::optional<double> timeout, std::stop_token stop)
{
    ProcessCancellationState state;
    const std::stop_callback onStop(stop, [&state] { state.cancel(); });

    Attempt attempt = runProcess(executable, arguments, timeout, m_options.endsWithParent, state, m_spawn);
    if (attempt.mayRetry) {
        // The process table or a resource was momentarily full. The pause ends early on
        // a stop request; the second attempt is made all the same and ended at once.
        (void)PlatformKit::interruptibleSleep(std::chrono::milliseconds(100), stop);
        attempt = runProcess(executable, arguments, timeout, m_options.endsWithParent, state, m_spawn);
    }
    return std::move(attempt.result);
}
