#include "ChildProcess.h"

#include "CommandKit/LaunchError.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CommandKit;

std::string Detail::errorText(int errorNumber)
{
    return PlatformKit::errnoText(errorNumber);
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
void openPipe(PlatformKit::UniqueFd& readEnd, PlatformKit::UniqueFd& writeEnd)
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

PlatformKit::UniqueFd openNullDevice(int flags)
{
    const int fd = ::open("/dev/null", flags | O_CLOEXEC);
    if (fd < 0)
        throw LaunchError(errno);
    return PlatformKit::UniqueFd(fd);
}

// What the forked child needs, all made before the fork: after it, the child may only
// make async-signal-safe calls (another thread may have held the allocator's lock).
struct ForkedChildSetup {
    const char* executable;
    char* const* argv;
    char* const* envp;
    pid_t parent;
    int standardInput;   ///< -1: inherited
    int standardOutput;  ///< -1: inherited
    int standardError;   ///< -1: inherited
    bool errorToOutput;  ///< standard error joins standard output, wherever that goes
    const char* workingDirectory;  ///< null: this program's current folder
    int errorReport;     ///< close-on-exec: a successful exec closes it unwritten
};

[[noreturn]] void failInChild(int errorReport, int error)
{
    [[maybe_unused]] const ssize_t written = ::write(errorReport, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void runForkedChild(const ForkedChildSetup& setup)
{
    // The same clean start as the posix_spawn path: every signal at its default, none blocked.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &byDefault, nullptr);  // fails harmlessly for the C library's own
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failInChild(setup.errorReport, errno);
    // A parent that ended before the line above sends no signal any more: we were
    // adopted by another process, and nobody is left to wait for our result.
    if (::getppid() != setup.parent)
        ::_exit(127);
    const int targets[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[3] = {setup.standardInput, setup.standardOutput, setup.standardError};
    for (int i = 0; i < 3; ++i) {
        if (sources[i] >= 0 && ::dup2(sources[i], targets[i]) < 0)
            failInChild(setup.errorReport, errno);
    }
    if (setup.errorToOutput && ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        failInChild(setup.errorReport, errno);
    // A folder that cannot be entered fails the start with its errno, as on the spawn path.
    if (setup.workingDirectory != nullptr && ::chdir(setup.workingDirectory) != 0)
        failInChild(setup.errorReport, errno);
    sigset_t noSignal;
    sigemptyset(&noSignal);
    ::sigprocmask(SIG_SETMASK, &noSignal, nullptr);
    ::execve(setup.executable, setup.argv, setup.envp);
    failInChild(setup.errorReport, errno);
}

pid_t forkAndExec(const Detail::LaunchRequest& request, char* const* argv, char* const* envp, int stdoutWrite,
                  int stderrWrite)
{
    PlatformKit::UniqueFd nullInput;
    PlatformKit::UniqueFd nullOutput;
    if (!request.inheritStandardInput)
        nullInput = openNullDevice(O_RDONLY);
    if (request.standardOutput == Detail::ChildStream::nullDevice
        || request.standardError == Detail::ChildStream::nullDevice)
        nullOutput = openNullDevice(O_WRONLY);
    const auto source = [&](Detail::ChildStream stream, int pipeWrite) {
        switch (stream) {
        case Detail::ChildStream::pipe:
            return pipeWrite;
        case Detail::ChildStream::nullDevice:
            return nullOutput.get();
        case Detail::ChildStream::inherited:
        case Detail::ChildStream::sameAsOutput:
            break;
        }
        return -1;
    };
    PlatformKit::UniqueFd errorRead;
    PlatformKit::UniqueFd errorWrite;
    openPipe(errorRead, errorWrite);
    const ForkedChildSetup setup{
        .executable = request.executable.c_str(),
        .argv = argv,
        .envp = envp,
        .parent = ::getpid(),
        .standardInput = request.inheritStandardInput ? -1 : nullInput.get(),
        .standardOutput = source(request.standardOutput, stdoutWrite),
        .standardError = source(request.standardError, stderrWrite),
        .errorToOutput = request.standardError == Detail::ChildStream::sameAsOutput,
        .workingDirectory = request.workingDirectory ? request.workingDirectory->c_str() : nullptr,
        .errorReport = errorWrite.get(),
    };

    // No handler of this program may run in the child between fork and the reset above.
    sigset_t everySignal;
    sigset_t previous;
    sigfillset(&everySignal);
    ::pthread_sigmask(SIG_SETMASK, &everySignal, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        runForkedChild(setup);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw LaunchError(forkError, LaunchError::Kind::spawn);

    errorWrite.reset();
    int childError = 0;
    ssize_t count = 0;
    do {
        count = ::read(errorRead.get(), &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    if (count == static_cast<ssize_t>(sizeof childError)) {
        // The exec failed: the child is already on its way out; reap it here.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw LaunchError(childError);
    }
    return pid;
}

}  // namespace

Detail::LaunchedChild Detail::launchChild(const LaunchRequest& request)
{
    ignoreSigpipeOnce();

    LaunchedChild child;
    PlatformKit::UniqueFd stdoutWrite;
    PlatformKit::UniqueFd stderrWrite;
    if (request.standardOutput == ChildStream::pipe)
        openPipe(child.stdoutFd, stdoutWrite);
    if (request.standardError == ChildStream::pipe)
        openPipe(child.stderrFd, stderrWrite);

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
    } else {
        envp = PlatformKit::inheritableEnvironment();
    }
    char* const* environment = envp.data();

    if (request.endsWithParent) {
        child.pid = forkAndExec(request, argv.data(), environment, stdoutWrite.get(), stderrWrite.get());
        child.pidFd.reset(openPidFd(child.pid));
        return child;
    }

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

    // posix_spawn, not posix_spawnp: the path is used as given, so a bare name resolves
    // against the current folder. glibc reports a failed exec (missing file, no execute
    // permission) through the return value.
    pid_t pid = -1;
    const int error = request.spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes,
                                    argv.data(), environment);
    if (error != 0)
        throw LaunchError(error, LaunchError::Kind::spawn);

    child.pid = pid;
    child.pidFd.reset(openPidFd(pid));
    // Our copies of the write ends close here, so the reader sees end of file once the
    // child and whatever it started have closed theirs.
    return child;
}
