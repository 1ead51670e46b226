#include "OutputDrain.h"

#include "ChildProcess.h"

#include "PlatformKit/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace CommandKit;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr auto pollInterval = std::chrono::milliseconds(10);
constexpr std::size_t readSize = 65536;

// Whether the child has exited, without reaping it. ECHILD (someone else reaped it, e.g.
// SIGCHLD set to SIG_IGN) counts as exited too, or we would wait forever.
bool hasExited(pid_t pid, bool& reapedElsewhere)
{
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        if (errno == EINTR)
            continue;
        reapedElsewhere = true;
        return true;
    }
}

std::int32_t reap(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            break;
        if (errno != EINTR)
            return -1;  // status unknown: reaped by someone else
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return -1;
}

Clock::duration fromSeconds(double seconds)
{
    // Far-off deadlines are clamped so the conversion cannot overflow.
    constexpr double longest = 365.0 * 24 * 3600;
    return std::chrono::duration_cast<Clock::duration>(Seconds(std::clamp(seconds, 0.0, longest)));
}

int pollTimeout(std::optional<Clock::duration> wait)
{
    if (!wait)
        return -1;
    // Rounded up: a wait of less than a millisecond must not become a busy loop.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(*wait, Clock::duration::zero()));
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(milliseconds.count(), INT_MAX));
}

void shorten(std::optional<Clock::duration>& wait, Clock::duration candidate)
{
    wait = wait ? std::min(*wait, candidate) : candidate;
}

// Wakes the drain's poll() when a stop is requested from another thread. Without an
// eventfd (none could be made) the drain polls in short steps instead.
class StopWakeUp final {
public:
    explicit StopWakeUp(const std::stop_token& stop)
    {
        if (!stop.stop_possible())
            return;
        m_fd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        // Declared after the descriptor: the callback is gone (and done) before it closes.
        m_onStop.emplace(stop, Notify{m_fd.get()});
    }

    [[nodiscard]] int fd() const { return m_fd.get(); }

private:
    struct Notify {
        int fd;
        void operator()() const
        {
            if (fd >= 0) {
                const std::uint64_t one = 1;
                (void)!::write(fd, &one, sizeof one);
            }
        }
    };

    PlatformKit::UniqueFd m_fd;
    std::optional<std::stop_callback<Notify>> m_onStop;
};

}  // namespace

Detail::DrainOutcome Detail::drainUntilExit(pid_t pid, int pidFd, std::span<PipeCapture> pipes,
                                            const DrainPolicy& policy, const std::function<void()>& beforeReap)
{
    // kill() with 0 or -1 would signal our whole process group, or every process we may signal.
    if (pid <= 0)
        return {};

    const auto start = Clock::now();
    const bool hasDeadline = policy.terminateAfter && !std::isnan(*policy.terminateAfter);
    const StopWakeUp stopWakeUp(policy.terminateOnStop);
    std::optional<Clock::time_point> terminatedAt;
    std::optional<Clock::time_point> exitedAt;
    std::int32_t exitCode = -1;

    std::vector<bool> open(pipes.size());
    for (std::size_t i = 0; i < pipes.size(); ++i)
        open[i] = pipes[i].fd >= 0;
    std::vector<char> buffer(readSize);
    std::vector<pollfd> pollFds;
    std::vector<std::size_t> pollPipe;

    for (;;) {
        if (!exitedAt) {
            bool reapedElsewhere = false;
            if (hasExited(pid, reapedElsewhere)) {
                if (beforeReap)
                    beforeReap();
                exitCode = reapedElsewhere ? -1 : reap(pid);
                exitedAt = Clock::now();
            }
        }

        const auto now = Clock::now();
        std::optional<Clock::duration> wait;
        if (!exitedAt) {
            if (!terminatedAt) {
                const bool deadlineReached = hasDeadline && Seconds(now - start).count() >= *policy.terminateAfter;
                if (deadlineReached && !policy.terminateOnStop.stop_requested()) {
                    if (policy.onDeadline)
                        policy.onDeadline();
                    ::kill(pid, policy.killAtDeadline ? SIGKILL : SIGTERM);
                    terminatedAt = now;
                } else if (deadlineReached || policy.terminateOnStop.stop_requested()) {
                    ::kill(pid, SIGTERM);
                    terminatedAt = now;
                } else {
                    if (hasDeadline)
                        shorten(wait, start + fromSeconds(*policy.terminateAfter) - now);
                    if (policy.terminateOnStop.stop_possible() && stopWakeUp.fd() < 0)
                        shorten(wait, pollInterval);
                }
            }
            if (terminatedAt) {
                const auto killAt = *terminatedAt + fromSeconds(std::max(policy.killAfterTerminate, 0.0));
                if (now >= killAt) {
                    ::kill(pid, SIGKILL);
                    shorten(wait, pollInterval);
                } else {
                    shorten(wait, killAt - now);
                }
            }
            if (pidFd < 0)
                shorten(wait, pollInterval);
        } else {
            if (std::none_of(open.begin(), open.end(), [](bool isOpen) { return isOpen; }))
                break;
            const auto giveUpAt = *exitedAt + fromSeconds(policy.pipeGraceAfterExit);
            if (now >= giveUpAt)
                break;
            wait = giveUpAt - now;
        }

        pollFds.clear();
        pollPipe.clear();
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (open[i]) {
                pollFds.push_back({pipes[i].fd, POLLIN, 0});
                pollPipe.push_back(i);
            }
        }
        if (!exitedAt && pidFd >= 0)
            pollFds.push_back({pidFd, POLLIN, 0});
        // Only until the child is signalled: once written, the eventfd stays readable.
        if (!exitedAt && !terminatedAt && stopWakeUp.fd() >= 0)
            pollFds.push_back({stopWakeUp.fd(), POLLIN, 0});

        const int ready = ::poll(pollFds.data(), pollFds.size(), pollTimeout(wait));
        if (ready < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(pollInterval);  // e.g. ENOMEM: do not spin
            continue;
        }
        for (std::size_t k = 0; k < pollPipe.size(); ++k) {
            if (pollFds[k].revents == 0)
                continue;
            PipeCapture& pipe = pipes[pollPipe[k]];
            const ssize_t count = ::read(pipe.fd, buffer.data(), buffer.size());
            if (count > 0 && policy.onRead)
                policy.onRead(pollPipe[k], std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            else if (count > 0)
                pipe.bytes.append(buffer.data(), static_cast<std::size_t>(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                open[pollPipe[k]] = false;  // end of file, or an error that ends this pipe
        }
    }
    return {exitCode, terminatedAt.has_value()};
}
