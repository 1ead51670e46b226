#include "CommandKit/ShellRunner.h"

#include "CommandKit/ShellCommand.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace CommandKit;
using TestSupport::TempHome;
using Result = ShellRunner::Result;

TEST(ShellRunnerTest, ReportsStatusAndWholeUtf8Streams)
{
    const ShellRunner runner;
    EXPECT_EQ(runner.run("exit 7", 60), (Result{7, "", ""}));
    EXPECT_EQ(runner.run("print 한글; print -u2 warn", 60), (Result{0, "한글\n", "warn\n"}));
    // One bad byte drops the whole stream, not only the bad sequence.
    EXPECT_EQ(runner.run("printf 'ok\\xff'; print -u2 warn; exit 4", 60), (Result{4, "", "warn\n"}));
}

TEST(ShellRunnerTest, MissingShellIsMinusOneWithTheErrorText)
{
    EXPECT_EQ(ShellRunner("/nonexistent/zsh").run("true", 60), (Result{-1, "", "No such file or directory"}));
}

TEST(ShellRunnerTest, PassesTheEnvironmentOnUnchanged)
{
    TempHome home;
    home.setEnv("CXX", "/usr/bin/cmake");
    home.setEnv("PATH", "/usr/bin:/bin");
    EXPECT_EQ(ShellRunner().run("/usr/bin/printenv CXX PATH", 60).stdout, "/usr/bin/cmake\n/usr/bin:/bin\n");
    // The login-shell command cleans and enriches the same environment.
    EXPECT_EQ(ShellCommand::run("/usr/bin/printenv CXX").stdout, "");
}

TEST(ShellRunnerTest, TimeOutAsksAndThenKills)
{
    const auto start = std::chrono::steady_clock::now();
    // The statuses show the signals; the bound only rules out waiting for a sleep's end.
    EXPECT_EQ(ShellRunner().run("sleep 60", 0.3).exitCode, 15);
    // Time for a loaded machine to set the trap before the request.
    EXPECT_EQ(ShellRunner().run("trap '' TERM; sleep 60", 5.0).exitCode, 9);
    EXPECT_EQ(ShellRunner().run("sleep 60", std::nan("")).exitCode, 15);  // NaN acts as 0
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
}
