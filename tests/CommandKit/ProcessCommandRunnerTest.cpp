#include "CommandKit/ProcessCommandRunner.h"

#include "ChildTestSupport.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/LocalTimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace CommandKit;
using namespace CommandKitTests;

namespace {

using RunFunction = std::function<CommandResult(const std::string&, const std::vector<std::string>&, std::optional<double>)>;

struct RunnerKind {
    std::string name;
    RunFunction run;
};

void PrintTo(const RunnerKind& kind, std::ostream* stream)
{
    *stream << kind.name;
}

std::vector<RunnerKind> runnerKinds()
{
    return {
        {"ProcessCommandRunner",
         [](const std::string& executable, const std::vector<std::string>& arguments, std::optional<double> timeout) {
             return ProcessCommandRunner().run(executable, arguments, timeout);
         }},
        {"CommandKitSync",
         [](const std::string& executable, const std::vector<std::string>& arguments, std::optional<double> timeout) {
             return CommandKitSync::run(executable, arguments, timeout);
         }},
        // Started by fork and exec instead of posix_spawn: the same promises hold.
        {"ProcessCommandRunnerEndingWithParent",
         [](const std::string& executable, const std::vector<std::string>& arguments, std::optional<double> timeout) {
             return ProcessCommandRunner({.endsWithParent = true}).run(executable, arguments, timeout);
         }},
    };
}

// What both runners promise alike; the differences are tested per runner.
class CommandRunContractTest : public ChildProcessFixture, public ::testing::WithParamInterface<RunnerKind> {
protected:
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments = {},
                      std::optional<double> timeout = std::nullopt)
    {
        return GetParam().run(executable, arguments, timeout);
    }
};

TEST_P(CommandRunContractTest, LaunchFailureIs127WithThePlatformsText)
{
    TestSupport::writeTestFile(home.file("not-executable"), "#!/bin/sh\necho ran\n", 0644);
    std::filesystem::create_directory(home.file("folder"));
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {home.file("missing/tool"), ENOENT},
        {home.file("not-executable"), EACCES},
        {home.file("folder"), EACCES},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        const Stopwatch stopwatch;
        const CommandResult result = run(testCase.path);
        EXPECT_EQ(result, (CommandResult{"", std::strerror(testCase.error), 127}));
        EXPECT_LT(stopwatch.seconds(), 10.0) << "a failed launch is answered at once, not waited on";
    }
}

// A bare name resolves against the current folder only, never along PATH.
class CommandRunInCurrentFolderTest : public CommandRunContractTest {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(home.path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

TEST_P(CommandRunInCurrentFolderTest, BareNameIsNotSearchedOnPath)
{
    ASSERT_TRUE(std::filesystem::exists("/bin/sh"));
    home.setEnv("PATH", "/usr/bin:/bin");
    EXPECT_EQ(run("sh", {"-c", "echo found on PATH"}), (CommandResult{"", std::strerror(ENOENT), 127}));

    std::filesystem::create_symlink(fakeTool, home.file("local-tool"));
    EXPECT_EQ(run("local-tool", {"stdout", "from the current folder"}),
              (CommandResult{"from the current folder", "", 0}));
}

TEST_P(CommandRunContractTest, CapturesBothLargeStreamsWhole)
{
    constexpr std::size_t size = 1024 * 1024;
    fake("STDOUT_BYTES", std::to_string(size));
    fake("STDERR_BYTES", std::to_string(size));
    // A runner that reads one stream at a time would stall the child; the time-out turns
    // that into a failure instead of a hang.
    const CommandResult result = run(fakeTool, {}, 30.0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdout, std::string(size, 'o'));
    EXPECT_EQ(result.stderr, std::string(size, 'e'));
}

TEST_P(CommandRunContractTest, TimeOutTerminatesTheChild)
{
    // A child that outlasts any test: ended by SIGTERM, only the time-out can have ended it.
    fake("SLEEP", "40");
    for (const double timeout : {0.0, -1.0, 0.2}) {
        SCOPED_TRACE(timeout);
        const Stopwatch stopwatch;
        const CommandResult result = run(fakeTool, {}, timeout);
        EXPECT_EQ(result.exitCode, SIGTERM);
        EXPECT_EQ(result.stderr, "");  // nothing is added for a time-out
        EXPECT_GE(stopwatch.seconds(), std::max(timeout, 0.0));
    }
}

TEST_P(CommandRunContractTest, ChildIgnoringTerminateIsKilledOneSecondLater)
{
    fake("IGNORE_TERM", "1");
    fake("SLEEP", "40");
    const Stopwatch stopwatch;
    // The deadline leaves the child ample time to ignore SIGTERM first. Killed, it never
    // reached its own end; the lower bound shows the second of grace, the upper one only
    // a kill of another order than a second.
    const CommandResult result = run(fakeTool, {}, 0.5);
    const double elapsed = stopwatch.seconds();
    EXPECT_EQ(result.exitCode, SIGKILL);
    EXPECT_GE(elapsed, 1.5);
    EXPECT_LT(elapsed, 20.0);
}

TEST_P(CommandRunContractTest, ProcessLeftBehindHoldingThePipesDoesNotHangTheCall)
{
    fake("GRANDCHILD", "40");
    fake("STDOUT", "written before the exit");
    const Stopwatch stopwatch;
    const CommandResult result = run(fakeTool);
    // About 0.4 s after the child's exit; the bound leaves room for any loaded machine and
    // is still far from the 40 s the pipes stay open.
    EXPECT_LT(stopwatch.seconds(), 20.0);
    EXPECT_EQ(result, (CommandResult{"written before the exit", "", 0}));
}

TEST_P(CommandRunContractTest, InvalidUtf8BecomesReplacementCharacters)
{
    fake("STDOUT_HEX", "61ff62c0afe282");  // a, a stray byte, b, an overlong '/', a cut-off '€'
    fake("STDERR", "한글 ok");
    const CommandResult result = run(fakeTool);
    EXPECT_EQ(result.stdout, "a\uFFFDb\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(result.stderr, "한글 ok");
}

TEST_P(CommandRunContractTest, PassesArgumentsUnchangedAndStandardInputIsTheNullDevice)
{
    fake("LOG", home.file("log"));
    fake("PRINT_STDIN", "1");
    fake("EXIT", "3");
    const std::vector<std::string> arguments{"two words", "", "ü", "--flag=$HOME", "*"};
    const CommandResult result = run(fakeTool, arguments);
    EXPECT_EQ(result, (CommandResult{"stdin=/dev/null\n", "", 3}));
    std::ifstream log(home.file("log"));
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "two words\x1f\x1fü\x1f--flag=$HOME\x1f*");
}

TEST_P(CommandRunContractTest, ChildGetsTheZoneTheUserGaveNotThePinnedOne)
{
    const std::string link = home.file("localtime");
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Seoul", link);
    home.setEnv("TZ", std::nullopt);
    home.setEnv("TZDIR", std::nullopt);
    PlatformKit::pinLocalTimeZone(link, "/usr/share/zoneinfo");
    ASSERT_EQ(PlatformKit::pinnedLocalTimeZone(), "Asia/Seoul");
    home.setEnv("DORVALE_CHILD_MARK", std::string("kept"));
    const CommandResult pinned = run("/usr/bin/env");
    EXPECT_EQ(pinned.stdout.find("TZ="), std::string::npos) << pinned.stdout;
    EXPECT_NE(pinned.stdout.find("DORVALE_CHILD_MARK=kept\n"), std::string::npos);

    home.setEnv("TZ", std::string("Europe/Berlin"));
    EXPECT_NE(run("/usr/bin/env").stdout.find("TZ=Europe/Berlin\n"), std::string::npos);
    // Forget the pin: no link there, so nothing is named again.
    PlatformKit::pinLocalTimeZone(home.file("none"), "/usr/share/zoneinfo");
}

INSTANTIATE_TEST_SUITE_P(BothRunners, CommandRunContractTest, ::testing::ValuesIn(runnerKinds()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(BothRunners, CommandRunInCurrentFolderTest, ::testing::ValuesIn(runnerKinds()),
                         [](const auto& info) { return info.param.name; });

class ProcessCommandRunnerTest : public ChildProcessFixture {
protected:
    // Runs the fake child and requests a stop from another thread once it is set up.
    CommandResult runStoppedOnceReady()
    {
        announceReadiness();
        std::stop_source stop;
        const std::jthread stopper([this, &stop] {
            EXPECT_TRUE(waitUntilReady());
            stop.request_stop();
        });
        return runner.run(fakeTool, {}, std::nullopt, stop.get_token());
    }

    ProcessCommandRunner runner;
};

TEST_F(ProcessCommandRunnerTest, ChildThatRanIsNeverStartedAgain)
{
    // Whatever a child exits with or prints, it ran: a second start would run the command twice.
    const struct {
        std::string stderrText;
        std::string exitCode;
    } cases[] = {
        {"Resource temporarily unavailable", "127"},
        {"posix_spawn: RESOURCE TEMPORARILY UNAVAILABLE\n", "127"},
        {"Bad file descriptor", "127"},
        {"자원이 일시적으로 사용할 수 없음", "127"},
        {"Resource temporarily unavailable", "1"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stderrText + " / " + testCase.exitCode);
        std::filesystem::remove(home.file("runs"));
        countRuns();
        fake("STDERR", testCase.stderrText);
        fake("EXIT", testCase.exitCode);
        const CommandResult result = runner.run(fakeTool, {});
        EXPECT_EQ(runs(), 1);
        EXPECT_EQ(result.exitCode, std::stoi(testCase.exitCode));
        EXPECT_EQ(result.stderr, testCase.stderrText);
    }
}

// Stands in for posix_spawn: refuses the first `refusals` calls with `refusal`, then spawns.
struct RefusingSpawn {
    static inline std::atomic<int> calls = 0;
    static inline int refusals = 0;
    static inline int refusal = 0;

    static int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
    {
        if (calls++ < refusals) {
            return refusal;
        }
        return ::posix_spawn(pid, path, actions, attributes, argv, envp);
    }
};

TEST_F(ProcessCommandRunnerTest, SpawnCallRefusedForAPassingReasonIsTriedOnceMore)
{
    const struct {
        int refusal;
        int refusals;
        int expectedCalls;
        int expectedExit;
    } cases[] = {
        {EAGAIN, 1, 2, 0},
        {EBADF, 1, 2, 0},
        {EAGAIN, 2, 2, 127},  // tried once more only
        {ENOMEM, 1, 1, 127},
        {EACCES, 1, 1, 127},
    };
    ProcessCommandRunner refusing(&RefusingSpawn::spawn);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::strerror(testCase.refusal) + std::string(" x") + std::to_string(testCase.refusals));
        std::filesystem::remove(home.file("runs"));
        countRuns();
        RefusingSpawn::calls = 0;
        RefusingSpawn::refusals = testCase.refusals;
        RefusingSpawn::refusal = testCase.refusal;
        const Stopwatch stopwatch;
        const CommandResult result = refusing.run(fakeTool, {});
        EXPECT_EQ(RefusingSpawn::calls, testCase.expectedCalls);
        EXPECT_EQ(result.exitCode, testCase.expectedExit);
        EXPECT_EQ(runs(), testCase.expectedExit == 0 ? 1 : 0);
        if (testCase.expectedExit == 127) {
            EXPECT_EQ(result.stderr, std::strerror(testCase.refusal));
        }
        if (testCase.expectedCalls == 2) {
            EXPECT_GE(stopwatch.seconds(), 0.1);
        }
    }
}

TEST_F(ProcessCommandRunnerTest, StopRequestTerminatesTheChild)
{
    fake("SLEEP", "40");  // outlasts any test: ended by SIGTERM, only the stop ended it
    EXPECT_EQ(runStoppedOnceReady().exitCode, SIGTERM);
}

TEST_F(ProcessCommandRunnerTest, AlreadyStoppedCallStillLaunchesAndTerminatesAtOnce)
{
    fake("SLEEP", "40");  // outlasts any test: ended by SIGTERM, only the stop ended it
    std::stop_source stop;
    stop.request_stop();
    const CommandResult result = runner.run(fakeTool, {}, std::nullopt, stop.get_token());
    EXPECT_EQ(result.exitCode, SIGTERM);  // a child that never started would be 127
}

TEST_F(ProcessCommandRunnerTest, StopRequestAloneNeverEscalatesToKill)
{
    fake("IGNORE_TERM", "1");
    fake("SLEEP", "1.5");
    const Stopwatch stopwatch;
    EXPECT_EQ(runStoppedOnceReady().exitCode, 0);  // it slept to the end
    EXPECT_GE(stopwatch.seconds(), 1.5);
}

TEST_F(ProcessCommandRunnerTest, ChildGetsTheCleanedCompilerOverride)
{
    fake("PRINT_ENV", "CXX,HOME");
    const struct {
        std::optional<std::string> value;
        std::string expectedLine;
    } cases[] = {
        {std::nullopt, "CXX unset"},
        {"   ", "CXX unset"},
        {"/usr/bin/cmake", "CXX unset"},
        {" /usr/g++ ", "CXX= /usr/g++ "},
        {"/usr/bin/c++", "CXX=/usr/bin/c++"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value.value_or("(unset)"));
        home.setEnv("CXX", testCase.value);
        EXPECT_EQ(runner.run(fakeTool, {}).stdout, testCase.expectedLine + "\nHOME=" + home.path() + "\n");
    }
}

TEST_F(ProcessCommandRunnerTest, WaitsWithoutBurningProcessorTime)
{
    // The bound is a tenth of the wait: starting a child from a sanitized process costs
    // tens of milliseconds on a busy machine, a wait that spins costs most of the wait.
    fake("SLEEP", "2");
    timespec before{};
    timespec after{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    const CommandResult result = runner.run(fakeTool, {}, 60.0);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    ASSERT_EQ(result.exitCode, 0);
    const double cpuSeconds =
        static_cast<double>(after.tv_sec - before.tv_sec) + static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
    EXPECT_LT(cpuSeconds, 0.2);
}

TEST_F(ProcessCommandRunnerTest, ConcurrentRunsKeepTheirOwnOutput)
{
    // Each child must get only its own pipes: a leaked write end would also keep a
    // neighbour's run waiting for end of file.
    std::vector<CommandResult> results(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([this, i, &results] {
                results[i] = runner.run(fakeTool, {"stdout", "run " + std::to_string(i), "sleep", "0.2"});
            });
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], (CommandResult{"run " + std::to_string(i), "", 0}));
}

namespace {

// Gone, or a zombie no one has reaped yet: either way it does nothing any more.
bool hasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

}  // namespace

TEST_F(ProcessCommandRunnerTest, ChildEndsWithAKilledRunnerOnlyWhenAsked)
{
    for (const bool endsWithParent : {true, false}) {
        SCOPED_TRACE(endsWithParent ? "ends with its parent" : "outlives its parent");
        const std::string pidFile = home.file(endsWithParent ? "ending.pid" : "outliving.pid");
        const pid_t runnerProcess = ::fork();
        ASSERT_GE(runnerProcess, 0);
        if (runnerProcess == 0) {
            (void)ProcessCommandRunner({.endsWithParent = endsWithParent})
                .run("/bin/sh", {"-c", "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile
                                           + "' && exec /bin/sleep 30"});
            ::_exit(0);
        }
        pid_t child = 0;
        for (int i = 0; i < 1000 && child == 0; ++i) {
            std::ifstream stream(pidFile);
            if (!(stream >> child)) {
                child = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::kill(runnerProcess, SIGKILL);
        ::waitpid(runnerProcess, nullptr, 0);
        ASSERT_GT(child, 0) << "the child never started";

        // Up to 5 s for the signal to land; half a second shows one that never comes.
        bool ended = hasEnded(child);
        for (int i = 0; i < (endsWithParent ? 500 : 50) && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ended = hasEnded(child);
        }
        EXPECT_EQ(ended, endsWithParent);
        if (!ended) {
            ::kill(child, SIGKILL);
        }
    }
}

}  // namespace
