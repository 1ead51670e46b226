/*
 * Starts the fake child with posix_spawn and checks both forms of ProcessWait::untilExit, one that
 * waits for a pid and one that also reads two pipes to their end. A test first sets the child's
 * behaviour through the fixture, then starts it, then waits. The status is the exit code or the
 * number of the signal that ended the child. StartedChild owns the read ends of the pipes but does
 * not wait for the pid itself.
 */
#include "CommandKit/ProcessWait.h"

#include "ChildTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

using namespace CommandKit;
using namespace CommandKitTests;

namespace {

// A child started the way a caller of ProcessWait does it: by itself, with its own pipes.
struct StartedChild {
    pid_t pid = -1;
    // -1 marks an end that is not open; the destructor skips it, so a start that failed early
    // closes nothing.
    int stdoutFd = -1;
    int stderrFd = -1;

    // A copy would close the same descriptors twice.
    StartedChild(const StartedChild&) = delete;
    StartedChild& operator=(const StartedChild&) = delete;
    StartedChild() = default;
    ~StartedChild()
    {
        if (stdoutFd >= 0)
            ::close(stdoutFd);
        if (stderrFd >= 0)
            ::close(stderrFd);
    }
};

// Returns void because the ASSERT macros return from the function without a value; the result goes
// into child.
void startFakeTool(StartedChild& child)
{
    int out[2];
    int err[2];
    // With O_CLOEXEC the child keeps only the copies that dup2 places at descriptors 1 and 2,
    // since those lose the flag.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    char* argv[] = {const_cast<char*>(fakeTool.c_str()), nullptr};
    const int error = ::posix_spawn(&child.pid, fakeTool.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends are closed above, or the read ends would never report end of file here. The
    // read ends are handed over before the spawn result is checked, so that child closes them on
    // failure too.
    child.stdoutFd = out[0];
    child.stderrFd = err[0];
    ASSERT_EQ(error, 0);
}

class ProcessWaitTest : public ChildProcessFixture {};

TEST_F(ProcessWaitTest, ChildExitingBeforeTheDeadlineIsNotSignalled)
{
    fake("SLEEP", "0.1");
    fake("EXIT", "4");
    StartedChild child;
    startFakeTool(child);
    const Stopwatch stopwatch;
    EXPECT_EQ(ProcessWait::untilExit(child.pid, 60.0), 4);
    EXPECT_LT(stopwatch.seconds(), 30.0) << "returned at the exit, not at the deadline";
}

TEST_F(ProcessWaitTest, DeadlineTerminatesAndThenKills)
{
    // The status shows which signal ended the child; it would sleep past any bound here.
    fake("SLEEP", "60");
    announceReadiness();
    const struct {
        bool ignoresTerminate;
        double deadline;
        int expectedStatus;
        // For the child that ignores SIGTERM this is the deadline plus one second before the kill:
        // 0.1 + 1.0 = 1.1.
        double atLeast;
    } cases[] = {
        {false, 0.0, SIGTERM, 0.0},
        {false, 0.2, SIGTERM, 0.2},
        {true, 0.1, SIGKILL, 1.1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.deadline);
        fake("IGNORE_TERM", testCase.ignoresTerminate ? std::optional<std::string>("1") : std::nullopt);
        std::filesystem::remove(home.file("ready"));
        StartedChild child;
        startFakeTool(child);
        // The clock starts only once the child runs. A SIGTERM sent before the child ignores it
        // would end it with the wrong status.
        ASSERT_TRUE(waitUntilReady());
        const Stopwatch stopwatch;
        EXPECT_EQ(ProcessWait::untilExit(child.pid, testCase.deadline), testCase.expectedStatus);
        EXPECT_GE(stopwatch.seconds(), testCase.atLeast);
        EXPECT_LT(stopwatch.seconds(), 30.0);
    }
}

TEST_F(ProcessWaitTest, CollectingWaitReadsBothStreamsToTheEnd)
{
    // More than a pipe holds by default on Linux (64 KiB), so the child blocks unless both streams
    // are drained while it runs; reading one to its end first could hang.
    constexpr std::size_t size = 512 * 1024;
    fake("STDOUT_BYTES", std::to_string(size));
    fake("STDERR_BYTES", std::to_string(size));
    fake("STDERR", "tail");
    StartedChild child;
    startFakeTool(child);
    const ProcessWait::CollectedOutput output =
        ProcessWait::untilExit(child.pid, child.stdoutFd, child.stderrFd, 30.0);
    EXPECT_EQ(output, (ProcessWait::CollectedOutput{std::string(size, 'o'), std::string(size, 'e') + "tail", 0}));
}

TEST_F(ProcessWaitTest, CollectingWaitDoesNotWaitForAProcessLeftBehind)
{
    fake("GRANDCHILD", "40");
    fake("STDOUT", "done");
    StartedChild child;
    startFakeTool(child);
    const Stopwatch stopwatch;
    const ProcessWait::CollectedOutput output =
        ProcessWait::untilExit(child.pid, child.stdoutFd, child.stderrFd, ProcessWait::defaultTimeout);
    EXPECT_LT(stopwatch.seconds(), 20.0);  // about 0.4 s after the exit; the pipes stay open 40 s
    EXPECT_EQ(output, (ProcessWait::CollectedOutput{"done", "", 0}));
}

TEST_F(ProcessWaitTest, PidThatIsNotOurChildIsNeverSignalled)
{
    // 0 and -1 would reach our process group or every process; 1 is init, not our child.
    for (const pid_t pid : {0, -1, 1}) {
        SCOPED_TRACE(pid);
        // The deadline of 0.0 leaves no waiting time that could hide a signal; the result is -1
        // because there is no child to collect.
        EXPECT_EQ(ProcessWait::untilExit(pid, 0.0), -1);
    }
}

}  // namespace
