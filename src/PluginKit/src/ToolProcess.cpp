#include "ToolProcess.h"

#include "CommandKit/LaunchError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PluginKit;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds pollInterval{10};
constexpr std::chrono::seconds killGrace{1};
constexpr std::chrono::seconds drainBound{2};

class Fd final {
public:
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Both ends close-on-exec, so a child started by another thread never inherits them.
void makePipe(Fd& readEnd, Fd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw CommandKit::LaunchError(errno);
    }
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
}

void check(int error)
{
    if (error != 0) {
        throw CommandKit::LaunchError(error);
    }
}

class SpawnSetup final {
public:
    SpawnSetup()
    {
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

std::vector<char*> nullTerminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

pid_t spawn(const Detail::ToolRunRequest& request, int stdoutWrite, int stderrWrite)
{
    SpawnSetup setup;
    // The child starts with default dispositions and no blocked signal, whatever this
    // program ignores (SIGPIPE) or the calling thread blocks.
    sigset_t everySignal;
    sigfillset(&everySignal);
    sigdelset(&everySignal, SIGKILL);
    sigdelset(&everySignal, SIGSTOP);
    sigset_t noSignal;
    sigemptyset(&noSignal);
    check(::posix_spawnattr_setsigdefault(&setup.attributes, &everySignal));
    check(::posix_spawnattr_setsigmask(&setup.attributes, &noSignal));
    check(::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    // dup2 clears close-on-exec on the copy.
    check(::posix_spawn_file_actions_adddup2(&setup.actions, stdoutWrite, STDOUT_FILENO));
    if (stderrWrite >= 0) {
        check(::posix_spawn_file_actions_adddup2(&setup.actions, stderrWrite, STDERR_FILENO));
    }

    std::vector<std::string> argumentStrings{request.executable};
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environmentStrings;
    for (const auto& [name, value] : request.environment) {
        environmentStrings.push_back(name + "=" + value);
    }
    const std::vector<char*> argv = nullTerminated(argumentStrings);
    const std::vector<char*> envp = nullTerminated(environmentStrings);

    pid_t pid = -1;
    check(::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()));
    return pid;
}

// One read of what is available; closes the end at end of file or on error. One read
// per turn, so a child that writes without pause cannot starve the deadline checks.
void readAvailable(Fd& fd, std::string& buffer)
{
    char chunk[65536];
    while (fd.get() >= 0) {
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count > 0) {
            buffer.append(chunk, static_cast<std::size_t>(count));
            return;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            return;
        }
        fd.reset();
    }
}

// Waits up to `timeout` for output and reads it.
void pump(Fd& out, std::string& outBuffer, Fd& err, std::string& errBuffer, std::chrono::milliseconds timeout)
{
    pollfd fds[2];
    nfds_t count = 0;
    if (out.get() >= 0) {
        fds[count++] = pollfd{out.get(), POLLIN, 0};
    }
    if (err.get() >= 0) {
        fds[count++] = pollfd{err.get(), POLLIN, 0};
    }
    ::poll(count == 0 ? nullptr : fds, count, static_cast<int>(timeout.count()));
    readAvailable(out, outBuffer);
    readAvailable(err, errBuffer);
}

// A negative or NaN time-out ends the child at once; a huge one counts as "very long"
// rather than overflowing the clock.
double boundedTimeout(double seconds)
{
    constexpr double longest = 10'000'000;
    if (!(seconds >= 0)) {
        return 0;
    }
    return std::min(seconds, longest);
}

std::int32_t exitCode(int status)
{
    if (status == -1) {
        return 1;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return 1;
}

}  // namespace

Detail::ToolRunResult Detail::runTool(const ToolRunRequest& request)
{
    static std::once_flag ignoreSigpipe;
    std::call_once(ignoreSigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    Fd outRead;
    Fd outWrite;
    Fd errRead;
    Fd errWrite;
    makePipe(outRead, outWrite);
    if (request.captureStandardError) {
        makePipe(errRead, errWrite);
    }
    // A caller already cancelled at the start still gets its run; only a later stop
    // request ends the child early.
    const bool stopIgnored = request.stop.stop_requested();
    const pid_t pid = spawn(request, outWrite.get(), errWrite.get());
    // Our copies of the write ends go, so the reads end when the child closes its own.
    outWrite.reset();
    errWrite.reset();
    for (Fd* fd : {&outRead, &errRead}) {
        if (fd->get() >= 0) {
            ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
        }
    }

    ToolRunResult result;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(boundedTimeout(request.timeoutSeconds)));
    std::optional<Clock::time_point> terminatedAt;
    int status = 0;
    for (;;) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            break;
        }
        if (waited < 0 && errno != EINTR) {
            // Reaped elsewhere (SIGCHLD ignored by someone): the status is lost, and a
            // lost status must not read as success.
            status = -1;
            break;
        }
        const auto now = Clock::now();
        if (!terminatedAt && (now >= deadline || (!stopIgnored && request.stop.stop_requested()))) {
            ::kill(pid, SIGTERM);
            terminatedAt = now;
            result.stopped = true;
        } else if (terminatedAt && now - *terminatedAt >= killGrace) {
            ::kill(pid, SIGKILL);
        }
        pump(outRead, result.standardOutput, errRead, result.standardError, pollInterval);
    }
    result.exitCode = exitCode(status);

    const auto drainDeadline = Clock::now() + drainBound;
    while ((outRead.get() >= 0 || errRead.get() >= 0) && Clock::now() < drainDeadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(drainDeadline - Clock::now());
        pump(outRead, result.standardOutput, errRead, result.standardError,
             std::max(std::chrono::milliseconds(1), std::min(left, std::chrono::milliseconds(100))));
    }
    return result;
}
