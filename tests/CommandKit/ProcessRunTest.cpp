/*
 * Runs a fake child program through ProcessRun::run and ProcessRun::runTool and compares what
 * comes back: captured output and error, exit code, and whether the child was terminated. Cases
 * for run steer the child through the environment map in the request, while the runTool case sets
 * variables in this program's own environment, which runTool hands on. The upper time bounds are
 * loose, so a slow machine does not fail a case, and the lower ones show that a time-out, kill
 * delay or grace was really waited for.
 */
#include "CommandKit/ProcessRun.h"

#include "ChildTestSupport.h"

#include "CommandKit/LaunchError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace CommandKit;
using namespace CommandKitTests;

namespace {

// Points one of this program's descriptors at a file for the life of the object.
class RedirectedDescriptor final {
public:
    // The old target of fd is duplicated first, because dup2 then replaces fd in place and the
    // destructor needs the copy to put it back. O_CLOEXEC applies to the freshly opened descriptor
    // only: the copy that dup2 makes at fd does not carry the flag, so a child can inherit it.
    RedirectedDescriptor(int fd, const std::string& path, int flags)
        : m_fd(fd)
        , m_saved(::dup(fd))
    {
        const int file = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0) << path;
        EXPECT_EQ(::dup2(file, fd), fd);
        ::close(file);
    }
    // A copy would restore and close the same saved descriptor a second time.
    RedirectedDescriptor(const RedirectedDescriptor&) = delete;
    RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;
    ~RedirectedDescriptor()
    {
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }

private:
    int m_fd;
    // Owned duplicate of what m_fd referred to before; closed once it has been restored.
    int m_saved;
};

// A file that cannot be opened reads as an empty string, so the caller's comparison fails instead
// of an exception being thrown.
std::string contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fake child reads its steering variables from the environment it is given, which is
// all it gets: nothing set through the fixture reaches it.
class ProcessRunTest : public ChildProcessFixture {
protected:
    // Fields not set here keep the defaults of ProcessRun::Request, and the tests build on them:
    // both output streams are captured and standard input is /dev/null.
    ProcessRun::Request request(std::map<std::string, std::string> environment) const
    {
        ProcessRun::Request built;
        built.executable = fakeTool;
        built.environment = std::move(environment);
        return built;
    }
};

TEST_F(ProcessRunTest, ChildSeesExactlyTheGivenEnvironment)
{
    // Set in this program but not in the request. The child must report it as unset, which shows
    // that the given map replaces the environment and is not merged into it.
    home.setEnv("INHERITED", "yes");
    const ProcessRun::Outcome outcome = ProcessRun::run(request({
        {"FAKE_TOOL_PRINT_ENV", "GIVEN,EMPTY,INHERITED,HOME,PATH"},
        {"GIVEN", "a=b c"},
        {"EMPTY", ""},
    }));
    // An empty value prints as "EMPTY=" and so differs from an unset one, and the value "a=b c"
    // keeps its own equals sign and space.
    EXPECT_EQ(outcome, (ProcessRun::Outcome{"GIVEN=a=b c\nEMPTY=\nINHERITED unset\nHOME unset\nPATH unset\n", "", 0,
                                            false}));
}

TEST_F(ProcessRunTest, RoutesStandardInputAndErrorAsAsked)
{
    const std::map<std::string, std::string> environment{
        {"FAKE_TOOL_PRINT_STDIN", "1"}, {"FAKE_TOOL_STDERR", "to stderr"}, {"FAKE_TOOL_EXIT", "4"}};

    const ProcessRun::Outcome captured = ProcessRun::run(request(environment));
    EXPECT_EQ(captured, (ProcessRun::Outcome{"stdin=/dev/null\n", "to stderr", 4, false}));

    // The file must exist beforehand because O_RDONLY does not create it. It may be empty: the
    // child prints where its standard input comes from, not what is in it.
    TestSupport::writeTestFile(home.file("input"), "");
    ProcessRun::Request inheriting = request(environment);
    inheriting.inheritStandardInput = true;
    inheriting.captureStandardError = false;
    // Declared outside the block so that the checks run after the descriptors are restored; a
    // failure message written earlier could land in the redirected file.
    ProcessRun::Outcome inherited;
    {
        const RedirectedDescriptor input(STDIN_FILENO, home.file("input"), O_RDONLY);
        const RedirectedDescriptor error(STDERR_FILENO, home.file("error"), O_WRONLY | O_CREAT | O_TRUNC);
        inherited = ProcessRun::run(inheriting);
    }
    // Links are resolved so that a temporary folder reached through a symbolic link still matches
    // the path the child reports.
    const std::string inputPath = std::filesystem::canonical(home.file("input")).string();
    EXPECT_EQ(inherited, (ProcessRun::Outcome{"stdin=" + inputPath + "\n", "", 4, false}));
    EXPECT_EQ(contents(home.file("error")), "to stderr");

    ProcessRun::Request sharing = request(environment);
    sharing.captureStandardOutput = false;
    ProcessRun::Outcome shared;
    {
        const RedirectedDescriptor output(STDOUT_FILENO, home.file("output"), O_WRONLY | O_CREAT | O_TRUNC);
        shared = ProcessRun::run(sharing);
    }
    EXPECT_EQ(shared, (ProcessRun::Outcome{"", "to stderr", 4, false}));
    EXPECT_EQ(contents(home.file("output")), "stdin=/dev/null\n");
}

TEST_F(ProcessRunTest, EndsTheChildAtTheTimeOutOrOnAStopRequest)
{
    // When the stop request comes: not at all, before run is entered, or after the child has
    // announced that it runs.
    enum class Stop { none, beforeTheCall, onceReady };
    // The child would sleep far longer than any bound here: its exit status shows the signal
    // that ended it, and the bounds only rule out waiting for its own end or the time-out.
    constexpr double longerThanAnyBound = 30.0;
    const struct {
        std::string name;
        std::optional<double> timeout;
        Stop stop;
        bool ignoresTerm;
        // The number of the signal when one ended the child. The value 0 also selects the short
        // sleep below, so that this child ends by itself.
        std::int32_t exitCode;
        bool terminated;
        // Lower bound in seconds. When SIGTERM is ignored it includes the kill delay: a time-out
        // of 5.0 plus the default delay of 1.0 gives 6.0.
        double atLeast;
        double killAfter = 1.0;
    } cases[] = {
        {"time-out", 0.3, Stop::none, false, SIGTERM, true, 0.3},
        {"stop while running", std::nullopt, Stop::onceReady, false, SIGTERM, true, 0.0},
        {"stop before the call", std::nullopt, Stop::beforeTheCall, false, SIGTERM, true, 0.0},
        {"stop, SIGTERM ignored", std::nullopt, Stop::onceReady, true, SIGKILL, true, 1.0},
        {"stop, SIGTERM ignored, long kill delay", std::nullopt, Stop::onceReady, true, SIGKILL, true, 2.5, 2.5},
        {"stop, SIGTERM ignored, short kill delay", std::nullopt, Stop::onceReady, true, SIGKILL, true, 0.3, 0.3},
        // The time-out leaves a loaded machine time to start the child: it ignores SIGTERM
        // only once it runs.
        {"time-out, SIGTERM ignored", 5.0, Stop::none, true, SIGKILL, true, 6.0},
        {"exit before the time-out", 2 * longerThanAnyBound, Stop::none, false, 0, false, 0.0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A file left by the previous case would make waitUntilReady succeed at once, and the stop
        // could then arrive before the new child ignores SIGTERM.
        std::filesystem::remove(home.file("ready"));
        ProcessRun::Request run = request({
            {"FAKE_TOOL_SLEEP", testCase.exitCode == 0 ? "0.1" : std::to_string(2 * longerThanAnyBound)},
            {"FAKE_TOOL_READY", home.file("ready")},
            {"FAKE_TOOL_IGNORE_TERM", testCase.ignoresTerm ? "1" : "0"},
        });
        run.timeout = testCase.timeout;
        run.killAfterTerminate = testCase.killAfter;
        std::stop_source stop;
        run.stop = stop.get_token();
        if (testCase.stop == Stop::beforeTheCall)
            stop.request_stop();
        const Stopwatch stopwatch;
        // The request needs its own thread because run blocks this one. The jthread is declared
        // after the objects it refers to, so it is joined before they are destroyed.
        const std::jthread stopper([&] {
            if (testCase.stop == Stop::onceReady) {
                EXPECT_TRUE(waitUntilReady());
                stop.request_stop();
            }
        });
        const ProcessRun::Outcome outcome = ProcessRun::run(run);
        const double elapsed = stopwatch.seconds();
        EXPECT_EQ(outcome.exitCode, testCase.exitCode);
        EXPECT_EQ(outcome.terminated, testCase.terminated);
        EXPECT_GE(elapsed, testCase.atLeast);
        EXPECT_LT(elapsed, longerThanAnyBound);
    }
}

TEST_F(ProcessRunTest, WaitsForThePipesOnlyAsLongAsAsked)
{
    ProcessRun::Request run = request({{"FAKE_TOOL_GRANDCHILD", "40"}, {"FAKE_TOOL_STDOUT", "written before the exit"}});
    run.pipeGraceAfterExit = 1.0;
    const Stopwatch stopwatch;
    const ProcessRun::Outcome outcome = ProcessRun::run(run);
    // The process left behind holds the pipes for 40 s: the call ends at the grace, not before.
    EXPECT_GE(stopwatch.seconds(), 1.0);
    EXPECT_LT(stopwatch.seconds(), 20.0);
    // Text written before the exit is kept although the pipes never reached their end, and giving
    // up on the pipes does not count as terminating the child.
    EXPECT_EQ(outcome, (ProcessRun::Outcome{"written before the exit", "", 0, false}));
}

TEST_F(ProcessRunTest, LaunchFailureThrowsThePlatformsError)
{
    // A program that cannot be started surfaces here as an exception carrying errno, whereas
    // runTool returns nullopt for the same case.
    ProcessRun::Request missing = request({});
    missing.executable = home.file("absent");
    try {
        (void)ProcessRun::run(missing);
        ADD_FAILURE() << "no LaunchError";
    } catch (const LaunchError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

}  // namespace

namespace {

TEST_F(ProcessRunTest, RunToolGivesThisProgramsEnvironmentAndEndsAtTheTimeOut)
{
    fake("PRINT_ENV", "TOOL_SETTING,FAKE_TOOL_STDERR");
    fake("STDERR", "complaint");
    fake("EXIT", "3");
    home.setEnv("TOOL_SETTING", "from this program");
    const auto outcome = ProcessRun::runTool(fakeTool, {}, 10);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, (ProcessRun::Outcome{"TOOL_SETTING=from this program\nFAKE_TOOL_STDERR=complaint\n", "complaint",
                                             3, false}));

    // These settings live in this program's environment, so they would steer the second child as
    // well if they were not removed.
    fake("PRINT_ENV", std::nullopt);
    fake("STDERR", std::nullopt);
    fake("EXIT", std::nullopt);
    fake("SLEEP", "60");
    const Stopwatch stopwatch;
    const auto slow = ProcessRun::runTool(fakeTool, {}, 0.2);
    // A time-out still yields an outcome, with terminated set; nullopt is kept for a tool that did
    // not start.
    ASSERT_TRUE(slow.has_value());
    EXPECT_TRUE(slow->terminated);
    EXPECT_LT(stopwatch.seconds(), 30.0);

    EXPECT_EQ(ProcessRun::runTool(home.file("absent"), {}, 1), std::nullopt) << "cannot start: absent, no throw";
}

}  // namespace
