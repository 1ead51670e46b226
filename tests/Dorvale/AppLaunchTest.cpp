// The built application started as a real process, offscreen, in a temporary home and
// runtime folder: what it leaves at launch, and what a second launch does to it.

#include "CommandKit/ProcessRun.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
