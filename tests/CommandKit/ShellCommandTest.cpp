/*
 * Runs real shell commands through ShellCommand. Its run keeps the two output streams apart and
 * returns them with a status, while stream merges them and hands the text to a handler on another
 * thread. Further tests cover the enriched environment, the bounding of time-outs and the
 * reduction of process listings to program names. In the timed cases the sleeps outlast the upper
 * bounds, and the status, 15 for SIGTERM or 9 for SIGKILL, shows how the shell was ended.
 */
#include "CommandKit/ShellCommand.h"

#include "CommandKit/CommandKitSync.h"

#include "PollUntil.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace CommandKit;
using TestSupport::TempHome;
using Clock = std::chrono::steady_clock;

namespace {

// Everything a stream delivered, call by call, and the thread it came on.
struct Delivery {
    std::mutex lock;
    std::vector<std::string> calls;
    bool onCallerThread = false;

    // Call this on the thread that will call stream: the caller's id is taken when the handler is
    // built, not when it runs. The handler refers to this object, which must outlive it.
    std::function<void(const std::string&)> handler()
    {
        return [this, caller = std::this_thread::get_id()](const std::string& text) {
            const std::lock_guard guard(lock);
            calls.push_back(text);
            // Stays true once a single call came on the caller's thread.
            onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
        };
    }
    // Where the output is split into calls depends on timing, so tests compare the joined text.
    std::string joined()
    {
        const std::lock_guard guard(lock);
        std::string all;
        for (const std::string& call : calls)
            all += call;
        return all;
    }
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(ShellCommandTest, ReportsOutputAndExitStatus)
{
    TempHome home;
    EXPECT_EQ(ShellCommand::run("true"), (CommandResult{"", "", 0}));
    EXPECT_EQ(ShellCommand::run("print out; print -u2 err; exit 3"), (CommandResult{"out\n", "err\n", 3}));
    EXPECT_EQ(ShellCommand::run("pwd", home.path()).stdout, home.path() + "\n");

    for (const auto& [command, status] : std::vector<std::pair<std::string, int>>{{"true", 0}, {"exit 3", 3}}) {
        SCOPED_TRACE(command);
        Delivery delivery;
        EXPECT_EQ(ShellCommand::stream(command, std::nullopt, std::nullopt, delivery.handler()), status);
        // A silent command causes no call at all, not even one with empty text.
        EXPECT_TRUE(delivery.calls.empty());
    }
}

TEST(ShellCommandTest, MissingWorkingFolderFailsTheLaunch)
{
    TempHome home;
    const std::string missing = home.file("no/such/folder");
    const CommandResult result = ShellCommand::run("true", missing);
    // A failed launch looks different in the two forms: run returns 127 with the system's text as
    // stderr, while stream returns -1 and sends the text through the handler.
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(result.stdout, "");
    EXPECT_EQ(result.stderr, "No such file or directory");

    Delivery delivery;
    EXPECT_EQ(ShellCommand::stream("true", missing, std::nullopt, delivery.handler()), -1);
    EXPECT_EQ(delivery.joined(), "실행 실패: No such file or directory\n");
    EXPECT_FALSE(delivery.onCallerThread);
}

TEST(ShellCommandTest, PutsTheToolFoldersBeforeTheOldPath)
{
    TempHome home;
    home.setEnv("CXX", "/usr/bin/cmake");  // unusable: cleaned away
    // Without a PATH the three tool folders are followed by /usr/bin:/bin.
    home.setEnv("PATH", std::nullopt);
    const std::string expected =
        "/opt/homebrew/bin:/usr/local/bin:" + home.path() + "/.local/bin:/usr/bin:/bin";
    EXPECT_EQ(ShellCommand::enrichedEnvironment().at("PATH"), expected);
    EXPECT_EQ(ShellCommand::run("/usr/bin/printenv PATH").stdout, expected + "\n");
    // printenv exits with 1 when the variable is not set, so the child really did not receive CXX.
    // Its full path keeps the check independent of PATH.
    EXPECT_EQ(ShellCommand::run("/usr/bin/printenv CXX").exitCode, 1);

    home.setEnv("PATH", "/usr/local/bin:/bin");  // listed again, not de-duplicated
    EXPECT_EQ(ShellCommand::enrichedEnvironment().at("PATH"),
              "/opt/homebrew/bin:/usr/local/bin:" + home.path() + "/.local/bin:/usr/local/bin:/bin");
}

TEST(ShellCommandTest, RunKillsAtTheDeadlineAndDoesNotWaitForBackgroundProcesses)
{
    // The deadline leaves a loaded machine time to start the shell and print; the sleeps
    // outlast every bound, which only rule out waiting for them.
    auto start = Clock::now();
    const CommandResult killed = ShellCommand::run("print started; sleep 60", std::nullopt, 5.0);
    // run kills with SIGKILL at the deadline without asking first, and what was printed until then
    // is kept.
    EXPECT_EQ(killed.exitCode, 9);
    EXPECT_EQ(killed.stdout, "started\n");
    EXPECT_LT(secondsSince(start), 30.0);

    start = Clock::now();
    // The background sleep inherits the output pipes, so waiting for their end would take 60 s;
    // run returns soon after the shell itself has exited.
    const CommandResult left = ShellCommand::run("sleep 60 & print done");
    EXPECT_EQ(left, (CommandResult{"done\n", "", 0}));
    EXPECT_LT(secondsSince(start), 30.0);
}

TEST(ShellCommandTest, StreamDeliversTheTimeOutLineBeforeEnding)
{
    Delivery delivery;
    auto start = Clock::now();
    const std::int32_t status = ShellCommand::stream("print begun; sleep 60", std::nullopt, 2.5, delivery.handler());
    EXPECT_EQ(status, 15);
    // The time-out line opens with a newline of its own, hence the blank line after "begun". The
    // limit is shown in whole seconds, cut off: 2.5 appears as 2s.
    EXPECT_EQ(delivery.joined(), "begun\n\n\u23F1 시간 초과(2s) \u2014 중단합니다.\n");
    // Slightly under the 2.5 s limit, to leave room for small timing differences.
    EXPECT_GE(secondsSince(start), 2.4);
    EXPECT_LT(secondsSince(start), 30.0);

    // A shell that ignores the request is killed a second later. The time-out leaves a
    // loaded machine time to set the trap, which a request before it would not meet.
    Delivery stubborn;
    start = Clock::now();
    EXPECT_EQ(ShellCommand::stream("trap '' TERM; sleep 60", std::nullopt, 5.0, stubborn.handler()), 9);
    EXPECT_LT(secondsSince(start), 30.0);

    Delivery quick;
    EXPECT_EQ(ShellCommand::stream("print hi", std::nullopt, 5.0, quick.handler()), 0);
    EXPECT_EQ(quick.joined(), "hi\n");  // no time-out line
}

TEST(ShellCommandTest, StreamMergesBothStreamsInOrder)
{
    Delivery delivery;
    // The loop switches between the two streams on every write, giving "1,e2,e3,e" and so on. With
    // a separate pipe for each stream the order between them would be lost.
    const std::string command = "for i in {1..300}; do print -n \"$i,\"; print -n -u2 e; done";
    EXPECT_EQ(ShellCommand::stream(command, std::nullopt, std::nullopt, delivery.handler()), 0);
    std::string expected;
    for (int i = 1; i <= 300; ++i)
        expected += std::to_string(i) + ",e";
    EXPECT_EQ(delivery.joined(), expected);
    EXPECT_FALSE(delivery.onCallerThread);
}

TEST(ShellCommandTest, StopRequestEndsTheStreamWithoutTheTimeOutLine)
{
    TempHome home;
    // The shell creates this file as its first action, which tells the stopper that it is running.
    const std::string running = home.file("running");
    Delivery delivery;
    std::stop_source stop;
    // The request comes once the shell runs, however long it takes to start.
    std::jthread stopper([&stop, &running] {
        EXPECT_TRUE(TestSupport::pollUntil([&running] { return std::filesystem::exists(running); }));
        stop.request_stop();
    });
    const auto start = Clock::now();
    EXPECT_EQ(ShellCommand::stream(": > '" + running + "'; sleep 60", std::nullopt, 50.0, delivery.handler(),
                                   stop.get_token()),
              15);
    EXPECT_LT(secondsSince(start), 30.0) << "ended by the request, not the time-out";
    EXPECT_EQ(delivery.joined(), "");
}

TEST(ShellCommandTest, BoundsOddTimeOuts)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // No value means no limit. NaN and negative values become 0, which ends the command at once,
    // and values too large to use become no limit; the switch lies between 1.8e10 and 1.9e10.
    EXPECT_EQ(ShellCommand::boundedTimeout(std::nullopt), std::nullopt);
    EXPECT_EQ(ShellCommand::boundedTimeout(std::nan("")), 0.0);
    EXPECT_EQ(ShellCommand::boundedTimeout(-4.0), 0.0);
    EXPECT_EQ(ShellCommand::boundedTimeout(2.5), 2.5);
    EXPECT_EQ(ShellCommand::boundedTimeout(1.8e10), 1.8e10);
    EXPECT_EQ(ShellCommand::boundedTimeout(1.9e10), std::nullopt);
    EXPECT_EQ(ShellCommand::boundedTimeout(infinity), std::nullopt);
    EXPECT_EQ(ShellCommand::run("print ok", std::nullopt, infinity).stdout, "ok\n");
    // The limit of -1 is bounded to 0, so the shell is killed long before the sleep ends.
    EXPECT_EQ(ShellCommand::run("sleep 5", std::nullopt, -1.0).exitCode, 9);
}

// Each line counts as one path: blanks around it are trimmed and the part after the last slash is
// kept, so "kworker/0:1" gives "0:1". Blank lines give nothing, and the set merges repeated names.
TEST(ShellCommandTest, ReducesTheProcessListToFileNames)
{
    struct Case {
        const char* list;
        std::set<std::string> names;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/ssh-agent\n", {"ssh-agent"}},
        {"   \tzsh  \n", {"zsh"}},
        {"bash\nbash\n/bin/bash\n", {"bash"}},
        {"\n  \n\t\n", {}},
        {"kworker/0:1\nsystemd", {"0:1", "systemd"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(ShellCommand::binaryNames(c.list), c.names);
    }
}

// Here a line is a whole command line, of which only the first word counts: "/bin/zsh -l" gives
// "zsh". Names in brackets, as ps shows for kernel threads, are dropped.
TEST(ShellCommandTest, ReducesCommandLinesToProgramNames)
{
    struct Case {
        const char* list;
        std::set<std::string> names;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/ssh-agent -D\n", {"ssh-agent"}},
        {"   \t/opt/x/dorvale-a-rather-long-program-name sleep 20  \n", {"dorvale-a-rather-long-program-name"}},
        {"[kthreadd]\n[kworker/0:1-events]\nsystemd --user", {"systemd"}},
        {"zsh\n/bin/zsh -l\n", {"zsh"}},
        {"\n  \n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(ShellCommand::firstArgumentNames(c.list), c.names);
    }
}

TEST(ShellCommandTest, RunningBinariesListsOurOwnChildUnderItsFullName)
{
    TempHome home;
    // Longer than the 15 characters the kernel keeps as a process's short name.
    const std::string name = "dorvale-psprobe-with-long-name";
    // Cut to 15 characters the name would read "dorvale-psprobe", so finding all 30 shows that the
    // short name was not used.
    ASSERT_EQ(name.size(), 30U);
    const std::string fake = home.file(name);
    std::filesystem::copy_file(FAKE_TOOL_PATH, fake);
    // It outlives the listing however long a loaded machine takes; it is ended right after.
    RunningProcess child = CommandKitSync::spawn(fake, {"sleep", "600"});
    const std::set<std::string> names = ShellCommand::runningBinaries();
    // Ended before the checks, so that a failing one does not leave it running.
    child.terminate();
    EXPECT_TRUE(names.contains(name));
    // ps appears in its own listing.
    EXPECT_TRUE(names.contains("ps"));
}
