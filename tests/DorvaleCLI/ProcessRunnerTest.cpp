/*
 * Runs a small fake tool as a real child process and checks what ProcessRunner::run hands back:
 * exit code, captured stdout and captured stderr. The tool is steered by its arguments or by
 * FAKE_TOOL_ variables set through a TempHome before the run. The timing tests bracket the call
 * with a steady clock, so a change of the system time cannot skew them.
 */
#include "DorvaleCLI/ProcessRunner.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <unistd.h>

using namespace DorvaleCLI;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(ProcessRunnerTest, ReturnsStatusAndBothOutputs)
{
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {"stdout", "out text", "stderr", "err text", "exit", "3"}, 8);
    EXPECT_EQ(result, (ProcessRunner::Result{3, "out text", "err text"}));
}

TEST(ProcessRunnerTest, ChildGetsTheToolsEnvironment)
{
    TestSupport::TempHome home;
    home.setEnv("FAKE_TOOL_PRINT_ENV", "HOME,DORVALE_RUNNER_MARK");
    home.setEnv("DORVALE_RUNNER_MARK", "kept");
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {}, 8);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "HOME=" + home.path() + "\nDORVALE_RUNNER_MARK=kept\n");
}

TEST(ProcessRunnerTest, ChildSharesTheToolsStandardInput)
{
    TestSupport::TempHome home;
    home.setEnv("FAKE_TOOL_PRINT_STDIN", "1");
    // readlink writes no terminator and returns the byte count, so the string compared below is
    // built from that length.
    char own[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/fd/0", own, sizeof own - 1);
    ASSERT_GT(length, 0);
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {}, 8);
    EXPECT_EQ(result.out, "stdin=" + std::string(own, static_cast<std::size_t>(length)) + "\n");
}

TEST(ProcessRunnerTest, DeadlineEndsTheChildWith124)
{
    // The limits are fractional because the message truncates them to whole seconds: 0.4 is
    // reported as 0s and 1.9 as 1s.
    for (const double limit : {0.4, 1.9}) {
        SCOPED_TRACE(limit);
        const auto start = std::chrono::steady_clock::now();
        const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {"stdout", "partial", "stderr", "why", "sleep", "30"}, limit);
        // The 1.4 s margin is shorter than the 1.5 s grace in the next test, so sitting out the
        // whole grace would fail here.
        EXPECT_LT(secondsSince(start), limit + 1.4) << "a child that obeys SIGTERM is not waited for";
        EXPECT_EQ(result.code, 124);
        EXPECT_EQ(result.out, "partial");
        EXPECT_EQ(result.err, "why\n[timeout " + std::to_string(static_cast<int>(limit)) + "s]");
    }
}

TEST(ProcessRunnerTest, ChildIgnoringTerminationIsKilledAfterTheGrace)
{
    TestSupport::TempHome home;
    home.setEnv("FAKE_TOOL_IGNORE_TERM", "1");
    home.setEnv("FAKE_TOOL_SLEEP", "30");
    const auto start = std::chrono::steady_clock::now();
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {}, 0.5);
    const double elapsed = secondsSince(start);
    EXPECT_EQ(result.code, 124);
    // With a limit of 0.5 s the run must take at least 1.9 s, which shows the grace was given, and
    // less than 4 s, far below the child's 30 s sleep.
    EXPECT_GE(elapsed, 0.5 + 1.4);
    EXPECT_LT(elapsed, 0.5 + 1.5 + 2.0);
    EXPECT_TRUE(result.err.ends_with("\n[timeout 0s]"));
}

TEST(ProcessRunnerTest, MissingExecutableIs127WithTheReason)
{
    TestSupport::TempHome home;
    const auto result = ProcessRunner::run(home.file("no-such-tool"), {}, 8);
    EXPECT_EQ(result.code, 127);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
}

TEST(ProcessRunnerTest, LargeOutputIsReturnedWholeWithoutWaitingForTheDeadline)
{
    TestSupport::TempHome home;
    // Both sizes exceed the usual 64 KiB pipe buffer on Linux. A runner that waited for exit
    // before reading, or drained one stream before the other, would leave the child blocked until
    // the 6 s deadline.
    home.setEnv("FAKE_TOOL_STDOUT_BYTES", std::to_string(1 << 20));
    home.setEnv("FAKE_TOOL_STDERR_BYTES", std::to_string(200 * 1024));
    const auto start = std::chrono::steady_clock::now();
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {}, 6);
    EXPECT_LT(secondsSince(start), 5);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, std::string(1 << 20, 'o'));
    EXPECT_EQ(result.err, std::string(200 * 1024, 'e'));
}

TEST(ProcessRunnerTest, OutputThatIsNotUtf8IsEmpty)
{
    TestSupport::TempHome home;
    // The byte ff cannot occur in UTF-8, so all of stdout is dropped, even the valid 41 at its
    // end, while stderr and the exit code are kept.
    home.setEnv("FAKE_TOOL_STDOUT_HEX", "fffe41");
    home.setEnv("FAKE_TOOL_STDERR", "fine");
    const auto result = ProcessRunner::run(FAKE_TOOL_PATH, {}, 8);
    EXPECT_EQ(result, (ProcessRunner::Result{0, "", "fine"}));
}
