#include "CommandKit/ProcessCommandRunner.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ToolchainEnvironment.h"

#include "PlatformKit/Text.h"

#include <array>
#include <chrono>
#include <condition_variable>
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

CommandResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                         std::optional<double> timeout, bool endsWithParent, ProcessCancellationState& state)
{
    Detail::LaunchRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = ToolchainEnvironment::sanitizedCurrent();
    request.endsWithParent = endsWithParent;
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(request);
    } catch (const LaunchError& error) {
        return {"", error.what(), 127};
    }
    state.set(child.pid);

    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    const std::int32_t exitCode =
        Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, {timeout, 0.4, {}}, [&state] { state.clear(); })
            .exitCode;
    return {PlatformKit::decodeUtf8Lossy(pipes[0].bytes), PlatformKit::decodeUtf8Lossy(pipes[1].bytes), exitCode};
}

}  // namespace

CommandResult ProcessCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                        std::optional<double> timeout, std::stop_token stop)
{
    ProcessCancellationState state;
    const std::stop_callback onStop(stop, [&state] { state.cancel(); });

    CommandResult result = runProcess(executable, arguments, timeout, m_options.endsWithParent, state);
    if (result.exitCode == 127 && isTransientForkError(result.stderr)) {
        // The process table or a resource was momentarily full. The pause ends early on
        // a stop request; the second attempt is made all the same and ended at once.
        std::mutex pauseLock;
        std::condition_variable_any pause;
        std::unique_lock lock(pauseLock);
        pause.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
        lock.unlock();
        result = runProcess(executable, arguments, timeout, m_options.endsWithParent, state);
    }
    return result;
}

bool ProcessCommandRunner::isTransientForkError(std::string_view text)
{
    static constexpr std::array<std::string_view, 4> phrases{
        "bad file descriptor",               // EBADF
        "잘못된 파일 서술자",                 // EBADF in Korean
        "resource temporarily unavailable",  // EAGAIN
        "일시적으로 사용할 수 없",            // EAGAIN in Korean
    };
    const std::string lowered = PlatformKit::asciiLowercased(text);
    for (const std::string_view phrase : phrases) {
        if (lowered.find(phrase) != std::string::npos)
            return true;
    }
    return false;
}
