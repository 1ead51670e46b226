/*
 * Starts the fake child through CommandKitSync, either with run, which blocks until it can return
 * a CommandResult, or with spawn, which hands back a RunningProcess to watch, terminate and wait
 * for. Variables that steer the child are set before the start, because a running child does not
 * see later changes.
 */
#include "CommandKit/CommandKitSync.h"

#include "ChildTestSupport.h"

#include "CommandKit/LaunchError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

using namespace CommandKit;
using namespace CommandKitTests;

namespace {

class CommandKitSyncTest : public ChildProcessFixture {};

TEST_F(CommandKitSyncTest, RunPassesTheEnvironmentUnchanged)
{
    fake("PRINT_ENV", "CXX");
    // ProcessCommandRunner drops this very value from the child's environment, so its arrival here
    // tells the two runners apart.
    home.setEnv("CXX", "/usr/bin/cmake");
    EXPECT_EQ(CommandKitSync::run(fakeTool, {}).stdout, "CXX=/usr/bin/cmake\n");
}

TEST_F(CommandKitSyncTest, RunNeverRetriesALaunchFailure)
{
    countRuns();
    // Text and code imitate a launch refused with EAGAIN, but the child produced them itself, so a
    // retry would run the command twice.
    fake("STDERR", "Resource temporarily unavailable");
    fake("EXIT", "127");
    const CommandResult result = CommandKitSync::run(fakeTool, {});
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(runs(), 1);
}

TEST_F(CommandKitSyncTest, StopRequestEndsTheRunLikeItsTimeOut)
{
    fake("SLEEP", "60");
    announceReadiness();
    std::stop_source stop;
    // The request comes while the child runs, however long it takes to start.
    std::thread stopper([this, &stop] {
        EXPECT_TRUE(waitUntilReady());
        stop.request_stop();
    });
    // The 30 s bound lies below both the child's 60 s sleep and the 60 s time-out, so meeting it
    // shows that the stop request worked.
    const Stopwatch stopwatch;
    const CommandResult result = CommandKitSync::run(fakeTool, {}, 60.0, stop.get_token());
    // Destroying a std::thread that is still joinable calls std::terminate.
    stopper.join();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_LT(stopwatch.seconds(), 30.0);

    // A request made before the run ends the child at once.
    const Stopwatch again;
    EXPECT_NE(CommandKitSync::run(fakeTool, {}, 60.0, stop.get_token()).exitCode, 0);
    EXPECT_LT(again.seconds(), 30.0);
}

// Waits for the spawned child, ending it if it is stuck, so a fault fails instead of hanging.
std::optional<std::int32_t> exitWithin(RunningProcess& process, double seconds)
{
    const Stopwatch stopwatch;
    while (process.isRunning()) {
        if (stopwatch.seconds() > seconds) {
            ::kill(process.processIdentifier(), SIGKILL);
            process.waitUntilExit();
            // No exit code equals nullopt, so a stuck child fails the caller's comparison.
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return process.waitUntilExit();
}

TEST_F(CommandKitSyncTest, SpawnedChildWritingMoreThanAPipeHoldsRunsToTheEnd)
{
    // A Linux pipe holds 64 KiB by default, so 2 MiB per stream would block the child in a write,
    // short of its exit code 5, if the output were not drained.
    fake("STDOUT_BYTES", std::to_string(2 * 1024 * 1024));
    fake("STDERR_BYTES", std::to_string(2 * 1024 * 1024));
    fake("EXIT", "5");
    RunningProcess process = CommandKitSync::spawn(fakeTool, {});
    EXPECT_EQ(exitWithin(process, 30.0), 5);
}

TEST_F(CommandKitSyncTest, RunningProcessReportsItsChild)
{
    fake("SLEEP", "60");
    RunningProcess process = CommandKitSync::spawn(fakeTool, {});
    EXPECT_GT(process.processIdentifier(), 0);
    EXPECT_TRUE(process.isRunning());
    process.terminate();
    EXPECT_EQ(exitWithin(process, 30.0), SIGTERM);
    EXPECT_FALSE(process.isRunning());
    process.terminate();  // the child is gone: no effect
    EXPECT_EQ(process.waitUntilExit(), SIGTERM);
}

TEST_F(CommandKitSyncTest, DroppedHandleLeavesTheChildRunningAndReaped)
{
    countRuns();
    fake("SLEEP", "0.2");
    pid_t pid = 0;
    {
        RunningProcess process = CommandKitSync::spawn(fakeTool, {});
        pid = process.processIdentifier();
    }
    // Reaped by its waiting thread: a zombie would keep answering kill(pid, 0).
    const Stopwatch stopwatch;
    // kill comes first in the condition: once it fails, && skips the clock and errno still holds
    // its error for the check below.
    while (::kill(pid, 0) == 0 && stopwatch.seconds() < 30.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(runs(), 1);  // it ran to its end
}

TEST_F(CommandKitSyncTest, SpawnThrowsTheLaunchError)
{
    try {
        (void)CommandKitSync::spawn(home.file("missing"), {});
        FAIL() << "spawn of a missing file returned";
    } catch (const LaunchError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_STREQ(error.what(), std::strerror(ENOENT));
    }
}

}  // namespace
