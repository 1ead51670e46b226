// The built application started as a real process, offscreen, in a temporary home and
// runtime folder: what it leaves at launch, and what a second launch does to it.

#include "CommandKit/ProcessRun.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/LocalSocket.h"
#include "PlatformKit/UserDefaults.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <thread>

namespace {

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++found;
    }
    return found;
}

class AppLaunchTest : public ::testing::Test {
protected:
    AppLaunchTest()
    {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    }

    /// The application's own environment: nothing of the test's, no session bus (so no
    /// keyring), the store on a closed loopback port, and the shell's log switched on.
    [[nodiscard]] std::map<std::string, std::string> environment() const
    {
        return {{"HOME", m_home.path()},
                {"PATH", "/usr/bin:/bin"},
                {"XDG_RUNTIME_DIR", m_runtime},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"QT_LOGGING_RULES", "dorvale.app.info=true"},
                {"QT_FORCE_STDERR_LOGGING", "1"},
                {"VARN_BASE_URL", "http://127.0.0.1:9"},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }

    /// Runs the application until `stop`, its standard error going to `log` as it is
    /// written (a pipe would show it only at the end).
    [[nodiscard]] CommandKit::ProcessRun::Outcome runLogged(const std::string& log, std::stop_token stop) const
    {
        CommandKit::ProcessRun::Request request;
        request.executable = "/bin/sh";
        request.arguments = {"-c", R"(exec "$0" 2>"$1")", DORVALE_EXECUTABLE, log};
        request.environment = environment();
        request.timeout = 240;
        request.stop = std::move(stop);
        return CommandKit::ProcessRun::run(request);
    }

    [[nodiscard]] std::string log() const { return PlatformKit::readFile(m_log).value_or(""); }

    /// One launch of the application, running on a thread of the test until it ends or
    /// is stopped; its process id is written to `<log>.pid` before it starts.
    struct Launch {
        std::string log;
        std::stop_source stop;
        std::thread thread;
        std::atomic<bool> ended = false;
        CommandKit::ProcessRun::Outcome outcome;

        [[nodiscard]] pid_t pid() const
        {
            return static_cast<pid_t>(std::stol(PlatformKit::readFile(log + ".pid").value_or("0")));
        }
        [[nodiscard]] std::string text() const { return PlatformKit::readFile(log).value_or(""); }
        /// Stops it (SIGTERM; a kill only after `grace`) and answers the seconds it took to end.
        double quit()
        {
            const auto start = std::chrono::steady_clock::now();
            stop.request_stop();
            thread.join();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    };

    void start(Launch& launch, const std::string& log, double grace = 1.0,
               const std::map<std::string, std::string>& extra = {}) const
    {
        launch.log = log;
        CommandKit::ProcessRun::Request request;
        request.executable = "/bin/sh";
        request.arguments = {"-c", R"(echo $$ > "$1.pid"; exec "$0" 2>"$1")", DORVALE_EXECUTABLE, log};
        request.environment = environment();
        request.environment.insert(extra.begin(), extra.end());
        request.timeout = 240;
        request.killAfterTerminate = grace;
        request.stop = launch.stop.get_token();
        launch.thread = std::thread([&launch, request] {
            launch.outcome = CommandKit::ProcessRun::run(request);
            launch.ended = true;
        });
    }

    [[nodiscard]] bool socketAnswers() const
    {
        return PlatformKit::LocalSocket::send(m_socket, "") == PlatformKit::LocalSocket::SendResult::delivered;
    }

    TestSupport::TempHome m_home;
    std::string m_runtime = m_home.file("runtime");
    std::string m_log = m_home.file("first.log");
    std::string m_pulse = m_home.file(".tarko-app-state/pulse/dorvale.pulse");
    std::string m_socket = m_runtime + "/net.kelvane.dorvale." + std::to_string(::getuid()) + ".instance";
};

}  // namespace

TEST_F(AppLaunchTest, LaunchWritesThePulseAndASecondLaunchRaisesTheFirstInstance)
{
    std::stop_source stopFirst;
    CommandKit::ProcessRun::Outcome first;
    std::thread running([&] { first = runLogged(m_log, stopFirst.get_token()); });
    const auto stopRunning = [&] {
        stopFirst.request_stop();
        running.join();
    };

    // Launching has finished once the pulse is there; the instance listens before that.
    const auto started = std::time(nullptr);
    if (!waitUntil([&] { return PlatformKit::fileExists(m_pulse); }, std::chrono::seconds(120))) {
        stopRunning();
        FAIL() << "no pulse; the application said: " << log();
    }
    const auto pulse = PlatformKit::parseJsonIfValid(PlatformKit::readFile(m_pulse).value_or(""));
    ASSERT_TRUE(pulse.has_value());
    EXPECT_EQ(pulse->value("app", ""), "dorvale");
    EXPECT_EQ(pulse->value("status", ""), "ok");
    EXPECT_FALSE(pulse->contains("detail"));
    ASSERT_TRUE((*pulse)["ts"].is_number_integer());
    EXPECT_GE((*pulse)["ts"].get<std::int64_t>(), started - 1);
    EXPECT_TRUE(std::filesystem::is_socket(m_socket));
    // The launch itself brought the first window forward.
    EXPECT_TRUE(waitUntil([&] { return count(log(), "reopen: raising the first hub window") == 1; },
                          std::chrono::seconds(30)))
        << log();

    CommandKit::ProcessRun::Request second;
    second.executable = DORVALE_EXECUTABLE;
    second.environment = environment();
    second.timeout = 60;
    const auto outcome = CommandKit::ProcessRun::run(second);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    EXPECT_FALSE(outcome.terminated);
    EXPECT_EQ(outcome.standardError, "") << "the second launch only handed over";

    const bool raised = waitUntil([&] { return count(log(), "reopen: raising the first hub window") == 2; },
                                  std::chrono::seconds(30));
    stopRunning();
    EXPECT_TRUE(raised) << log();
    EXPECT_TRUE(first.terminated) << "the first instance ran until the test stopped it: " << log();
}

// Two launches a few milliseconds apart: one instance, the other hands over and ends
// without touching the instance's socket; a socket left by a killed instance is taken
// over by the next launch, which removes it when it quits.
TEST_F(AppLaunchTest, OneInstanceAlwaysAndAStaleSocketIsTakenOver)
{
    Launch first;
    Launch second;
    start(first, m_home.file("a.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    start(second, m_home.file("b.log"));
    const bool oneEnded = waitUntil([&] { return first.ended || second.ended; }, std::chrono::seconds(120));
    // The launch still running is the instance: it is up once it writes its pulse and
    // answers on its socket. Two instances would have left neither launch ended.
    const bool instanceUp = oneEnded && waitUntil([&] { return PlatformKit::fileExists(m_pulse) && socketAnswers(); },
                                                  std::chrono::seconds(120));
    Launch& instance = first.ended ? second : first;
    Launch& duplicate = first.ended ? first : second;
    if (!oneEnded || !instanceUp || (first.ended && second.ended)) {
        first.quit();
        second.quit();
        FAIL() << "not exactly one instance; a: " << first.text() << "\nb: " << second.text();
    }
    duplicate.thread.join();
    EXPECT_EQ(duplicate.outcome.exitCode, 0) << duplicate.text();
    EXPECT_FALSE(duplicate.outcome.terminated);
    EXPECT_TRUE(socketAnswers()) << "the launch that ended removed the instance's socket";

    // Killed where it stands: its socket stays behind, stale.
    ASSERT_EQ(::kill(instance.pid(), SIGKILL), 0);
    instance.thread.join();
    ASSERT_TRUE(std::filesystem::is_socket(m_socket));
    ASSERT_FALSE(socketAnswers());

    Launch next;
    // No kill soon after the request to terminate: the instance must quit by itself.
    start(next, m_home.file("c.log"), 30.0);
    const bool tookOver = waitUntil([&] { return next.ended || socketAnswers(); }, std::chrono::seconds(120));
    EXPECT_TRUE(tookOver && !next.ended) << next.text();
    next.quit();
    EXPECT_FALSE(std::filesystem::exists(m_socket)) << "the instance that quit left its socket";
}

// A developer tool that never ends and ignores the request to stop keeps a validation
// running; quitting still ends the process within two seconds.
TEST_F(AppLaunchTest, QuittingEndsWithinTwoSecondsWhileAToolHangs)
{
    const std::string tool = m_home.file(".local/bin/ordwin");
    std::filesystem::create_directories(m_home.file(".local/bin"));
    std::filesystem::copy_file(FAKE_TOOL_PATH, tool);
    PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain, m_home.file("Library/Preferences"))
        .set("showDeveloperTools", true);
    const std::string ready = m_home.file("tool-ready");

    Launch app;
    // The kill that would follow the request to terminate comes only after 60 s.
    start(app, m_log, 60.0,
          {{"VARN_DEV", "1"}, {"FAKE_TOOL_SLEEP", "20"}, {"FAKE_TOOL_IGNORE_TERM", "1"}, {"FAKE_TOOL_READY", ready}});
    if (!waitUntil([&] { return PlatformKit::fileExists(ready); }, std::chrono::seconds(120))) {
        app.quit();
        FAIL() << "the validation never ran the tool; the application said: " << app.text();
    }
    const double seconds = app.quit();
    EXPECT_LT(seconds, 2.0) << app.text();
    EXPECT_FALSE(app.outcome.exitCode == SIGKILL) << "it had to be killed";
}

// Without a desktop runtime folder and with TMPDIR naming a folder that is gone, as the
// command-line tool meets it too: the window starts, and says in one line what it lacks.
TEST_F(AppLaunchTest, StartsWithoutARuntimeFolderAndSaysSo)
{
    const std::string gone = m_home.file("gone");
    auto environment = this->environment();
    environment.erase("XDG_RUNTIME_DIR");
    environment["TMPDIR"] = gone;
    CommandKit::ProcessRun::Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", R"(exec "$0" 2>"$1")", DORVALE_EXECUTABLE, m_log};
    request.environment = environment;
    request.timeout = 240;
    std::stop_source stop;
    request.stop = stop.get_token();
    std::atomic<bool> ended = false;
    CommandKit::ProcessRun::Outcome outcome;
    std::thread running([&] {
        outcome = CommandKit::ProcessRun::run(request);
        ended = true;
    });
    const bool launched = waitUntil([&] { return ended || PlatformKit::fileExists(m_pulse); }, std::chrono::seconds(120));
    const bool stillRunning = !ended;
    stop.request_stop();
    running.join();
    ASSERT_TRUE(launched) << log();
    EXPECT_TRUE(stillRunning) << "it ended at start (exit " << outcome.exitCode << "): " << log();
    EXPECT_TRUE(outcome.terminated) << log();
    EXPECT_EQ(count(log(), "Dorvale: no private runtime folder"), 1u) << log();
    EXPECT_EQ(count(log(), "none made in \"" + gone + "\""), 1u) << log();
    EXPECT_FALSE(std::filesystem::exists(gone));
}
