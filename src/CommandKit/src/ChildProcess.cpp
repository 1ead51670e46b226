#include "ChildProcess.h"

#include "CommandKit/LaunchError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

using namespace CommandKit;

Detail::UniqueFd& Detail::UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int Detail::UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Detail::UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

std::string Detail::errorText(int errorNumber)
{
    char buffer[256];
    // GNU strerror_r: returns a pointer that may or may not be `buffer`.
    return ::strerror_r(errorNumber, buffer, sizeof buffer);
}

int Detail::openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // pidfds are close-on-exec by the kernel's definition.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

namespace {

// A reader of our pipes never writes to a closed one, but a caller elsewhere in the
// program might; a broken pipe must be an error there, not the end of the program.
void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// The attribute and file-action objects of one posix_spawn call, released on every path.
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

void check(int error)
{
    if (error != 0)
        throw LaunchError(error);
}

// Close-on-exec on both ends, so that a child started at the same time by another thread
// never inherits our pipes and holds them open.
void openPipe(Detail::UniqueFd& readEnd, Detail::UniqueFd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw LaunchError(errno);
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
}

// Points the child's descriptor `target` where `stream` says; `pipeWrite` is the write end
// of its pipe. An inherited stream needs no action.
void routeStream(posix_spawn_file_actions_t& actions, Detail::ChildStream stream, int pipeWrite, int target)
{
    switch (stream) {
    case Detail::ChildStream::pipe:
        // dup2 clears close-on-exec on the copy (glibc does so even when the numbers match).
        check(::posix_spawn_file_actions_adddup2(&actions, pipeWrite, target));
        break;
    case Detail::ChildStream::nullDevice:
        check(::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0));
        break;
    case Detail::ChildStream::inherited:
        break;
    case Detail::ChildStream::sameAsOutput:
        check(::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, target));
        break;
    }
}

std::vector<char*> nullTerminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

Detail::LaunchedChild Detail::launchChild(const LaunchRequest& request)
{
    ignoreSigpipeOnce();

    LaunchedChild child;
    UniqueFd stdoutWrite;
    UniqueFd stderrWrite;
    if (request.standardOutput == ChildStream::pipe)
        openPipe(child.stdoutFd, stdoutWrite);
    if (request.standardError == ChildStream::pipe)
        openPipe(child.stderrFd, stderrWrite);

    SpawnSetup setup;
    // The child starts with every signal at its default and none blocked, whatever this
    // program (or the calling thread) ignores or blocks; SIGPIPE above included.
    sigset_t everySignal;
    sigfillset(&everySignal);
    sigdelset(&everySignal, SIGKILL);
    sigdelset(&everySignal, SIGSTOP);
    sigset_t noSignal;
    sigemptyset(&noSignal);
    check(::posix_spawnattr_setsigdefault(&setup.attributes, &everySignal));
    check(::posix_spawnattr_setsigmask(&setup.attributes, &noSignal));
    check(::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    if (!request.inheritStandardInput)
        check(::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    routeStream(setup.actions, request.standardOutput, stdoutWrite.get(), STDOUT_FILENO);
    routeStream(setup.actions, request.standardError, stderrWrite.get(), STDERR_FILENO);
    // A folder that cannot be entered fails the spawn with its errno, like a missing program.
    if (request.workingDirectory)
        check(::posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory->c_str()));

    std::vector<std::string> argumentStrings;
    argumentStrings.reserve(request.arguments.size() + 1);
    argumentStrings.push_back(request.executable);
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv = nullTerminated(argumentStrings);

    std::vector<std::string> environmentStrings;
    std::vector<char*> envp;
    if (request.environment) {
        environmentStrings.reserve(request.environment->size());
        for (const auto& [name, value] : *request.environment)
            environmentStrings.push_back(name + "=" + value);
        envp = nullTerminated(environmentStrings);
    }

    // posix_spawn, not posix_spawnp: the path is used as given, so a bare name resolves
    // against the current folder. glibc reports a failed exec (missing file, no execute
    // permission) through the return value.
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes,
                                    argv.data(), request.environment ? envp.data() : environ);
    if (error != 0)
        throw LaunchError(error);

    child.pid = pid;
    child.pidFd.reset(openPidFd(pid));
    // Our copies of the write ends close here, so the reader sees end of file once the
    // child and whatever it started have closed theirs.
    return child;
}
