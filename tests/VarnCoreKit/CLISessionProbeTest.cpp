/*
 * Checks how the login state of command-line tools is found: a first command locates the tool, a
 * second asks it for its status, and exit code, output and time-out decide the result. Most probe
 * tests inject a runner that records its calls and returns prepared output; one uses the default
 * runner with small shell scripts. The last test holds a load open with promises to show that
 * callers arriving meanwhile share it.
 */
#include "VarnCoreKit/CLISessionProbe.h"

#include "LocalizationKit/CLILocalization.h"

#include "PollUntil.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace VarnCoreKit;
using LocalizationKit::CLILocalization::format;

/// Whether a thread of this process is blocked in a futex wait, as the kernel sees it.
bool isBlockedInAFutexWait(pid_t thread)
{
    // The kernel puts the number of the system call a blocked thread is in first on this line. The
    // blank after it matters: 202, the futex number on x86-64, would otherwise also match a longer
    // number starting with 202.
    const auto call = PlatformKit::readFile("/proc/self/task/" + std::to_string(thread) + "/syscall");
    return call && call->starts_with(std::to_string(SYS_futex) + " ");
}

struct ToolRun {
    std::string executable;
    std::vector<std::string> arguments;
};

TEST(CLISessionProbeTest, DecidesTheStateFromWhichAndTheStatusCommand)
{
    struct Case {
        const char* name;
        CommandOutput which;
        CommandOutput status;
        CLISessionState state;
        std::optional<std::string> path;
        std::string message;
        bool statusRun;
    };
    const std::string found = "/usr/local/bin/codex";
    // The first output belongs to the search, the second to the status command, left empty where
    // that must not run. Exit code 1 means not installed even if a path was printed. After that a
    // time-out outranks exit code 0, and exit code 0 outranks the words. The words count only
    // after a failure, in any letter case.
    const std::vector<Case> cases = {
        {"which exits 1", {1, found + "\n", "", false}, {}, CLISessionState::notInstalled, std::nullopt,
         format("CLISessionProbe.message", {"codex"}), false},
        {"which prints nothing", {0, "\n\r\n", "", false}, {}, CLISessionState::notInstalled, std::nullopt,
         format("CLISessionProbe.message", {"codex"}), false},
        {"blank line, then the path", {0, "\n" + found + "\n", "", false}, {0, "", "", false},
         CLISessionState::authenticated, found, format("session.msg.logged_in", {}), true},
        {"exit 0 wins over its words", {0, found, "", false}, {0, "You are not logged in", "", false},
         CLISessionState::authenticated, found, format("session.msg.logged_in", {}), true},
        {"exit 1 asking for Login", {0, found, "", false}, {1, "", "Please run LOGIN first", false},
         CLISessionState::unauthenticated, found, format("session.msg.login_needed", {}), true},
        {"exit 1 with other words", {0, found, "", false}, {1, "boom", "segfault", false}, CLISessionState::unknown,
         found, format("session.msg.status_unknown", {}), true},
        {"timed out, exit 0", {0, found, "", false}, {0, "", "", true}, CLISessionState::unknown, found,
         format("CLISessionProbe.message-2", {}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ToolRun> runs;
        const CLISessionProbe probe([&](const std::string& executable, const std::vector<std::string>& arguments) {
            runs.push_back({executable, arguments});
            // The call is recorded first, so the size is 1 during the search and 2 during the
            // status command. The list is new for each case.
            return runs.size() == 1 ? c.which : c.status;
        });
        const CLISessionStatus status = probe.status(CLISessionProvider::codex);
        EXPECT_EQ(status.provider, CLISessionProvider::codex);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.executablePath, c.path);
        EXPECT_EQ(status.message, c.message);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].executable, "/usr/bin/which");
        EXPECT_EQ(runs[0].arguments, std::vector<std::string>{"codex"});
        // This must stop the test on a mismatch, because runs[1] is read next.
        ASSERT_EQ(runs.size(), c.statusRun ? 2U : 1U);
        if (c.statusRun) {
            EXPECT_EQ(runs[1].executable, found);
            EXPECT_EQ(runs[1].arguments, (std::vector<std::string>{"login", "status"}));
        }
    }
}

TEST(CLISessionProbeTest, TheDefaultRunnerCallsAFailureAtTheFiveSecondLimitATimeOut)
{
    TestSupport::TempHome home;
    const std::string bin = home.file("bin");
    home.setEnv("PATH", bin);  // `which` finds the fake tools only
    // The sleep is given by full path because PATH holds only the fake folder. exec makes it
    // replace the shell, so no child process is left behind when the tool is ended.
    TestSupport::writeTestFile(bin + "/codex", "#!/bin/sh\nexec /bin/sleep 600\n", 0755);
    TestSupport::writeTestFile(bin + "/claude", "#!/bin/sh\necho 'please log in' >&2\nexit 1\n", 0755);
    const CLISessionProbe probe;

    const auto start = std::chrono::steady_clock::now();
    const CLISessionStatus hanging = probe.status(CLISessionProvider::codex);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hanging, (CLISessionStatus{CLISessionProvider::codex, CLISessionState::unknown, bin + "/codex",
                                         format("CLISessionProbe.message-2", {})}));
    // The bound sits 100 ms under the limit to leave room for timer inaccuracy.
    EXPECT_GE(took, std::chrono::milliseconds(4900)) << "the limit is five seconds";
    // Far below the ten minutes the tool wanted, however long a loaded machine takes.
    EXPECT_LT(took, std::chrono::seconds(60)) << "not the ten minutes the tool wanted";

    // A failure well within the limit is no time-out: its words decide.
    const CLISessionStatus quick = probe.status(CLISessionProvider::claude);
    // The script wrote "log in" as two words to standard error, which counts as a request to log
    // in.
    EXPECT_EQ(quick.state, CLISessionState::unauthenticated);
    EXPECT_EQ(quick.executablePath, bin + "/claude");
}

TEST(CLISessionProbeTest, ProvidersInOrderWithTheirCommands)
{
    std::vector<ToolRun> runs;
    const CLISessionProbe probe([&](const std::string& executable, const std::vector<std::string>& arguments) {
        runs.push_back({executable, arguments});
        // The answer goes by the executable, not the call count, since two providers make four
        // calls: search and status for codex, then the same for claude. Index 3 is therefore
        // claude's status command.
        return executable == "/usr/bin/which" ? CommandOutput{0, "/bin/" + arguments[0], "", false}
                                              : CommandOutput{0, "", "", false};
    });
    const auto all = probe.statuses();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0].provider, CLISessionProvider::codex);
    EXPECT_EQ(all[1].provider, CLISessionProvider::claude);
    ASSERT_EQ(runs.size(), 4U);
    EXPECT_EQ(runs[3].executable, "/bin/claude");
    EXPECT_EQ(runs[3].arguments, (std::vector<std::string>{"--mcp-config", R"({"mcpServers":{}})",
                                                           "--strict-mcp-config", "auth", "status"}));
    EXPECT_EQ(loginShellCommand(CLISessionProvider::claude), "claude auth login");
    EXPECT_EQ(loginShellCommand(CLISessionProvider::codex), "codex login");
    EXPECT_EQ(displayName(CLISessionProvider::claude), "Claude Code");
    EXPECT_EQ(cliSessionProviderFromRawValue("claude"), CLISessionProvider::claude);
    // The raw value is matched exactly, including letter case.
    EXPECT_EQ(cliSessionProviderFromRawValue("Claude"), std::nullopt);
}

TEST(CLISessionStatusRefresherTest, ConcurrentCallersShareOneLoadAndALaterCallLoadsAgain)
{
    std::atomic<int> loads = 0;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CLISessionStatusRefresher refresher([&] {
        // Only the first load signals and waits. Setting the promise a second time would throw.
        if (++loads == 1) {
            started.set_value();
            released.wait();
        }
        // The message carries the load number, so equal results show that both callers got the
        // same load.
        return std::vector<CLISessionStatus>{{CLISessionProvider::claude, CLISessionState::authenticated, "/c",
                                              "load " + std::to_string(loads.load())}};
    });
    auto first = std::async(std::launch::async, [&] { return refresher.statuses(); });
    // The first load must be running before the second caller starts, or the second might begin
    // the load itself.
    started.get_future().wait();
    // Zero means that the second thread has not reported its ID yet.
    std::atomic<pid_t> secondThread = 0;
    auto second = std::async(std::launch::async, [&] {
        secondThread = ::gettid();
        return refresher.statuses();
    });
    // Nothing else blocks the second caller while the first load runs, so once it sleeps on a
    // futex it is waiting for that load, however slowly it got there.
    EXPECT_TRUE(TestSupport::pollUntil([&] { return secondThread != 0 && isBlockedInAFutexWait(secondThread); }));
    // The poll above uses EXPECT, so this line is reached even if it fails. Leaving the test
    // earlier would hang, as the futures from std::async wait for their threads when destroyed and
    // the first is still held.
    release.set_value();
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 1U);
    EXPECT_EQ(a[0].message, "load 1");

    // A finished load is not kept for later callers: this one starts load 2.
    const auto later = refresher.statuses();
    EXPECT_EQ(loads.load(), 2);
    EXPECT_EQ(later[0].message, "load 2");
}

}  // namespace
