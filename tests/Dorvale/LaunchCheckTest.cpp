/*
 * Checks what the application does when it finds no display, first by calling the detection
 * function on hand-built environments, then by starting the real executable as a child process.
 * The process tests go through runApplication, which passes a small fixed environment, and compare
 * the exit code and output streams it returns. Each keeps a TempHome in scope while its children
 * run, since HOME points into it.
 */
#include "Dorvale/LaunchCheck.h"

#include "CommandKit/ProcessRun.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Dorvale;

TEST(LaunchCheckTest, SeesADisplayInAnyOfTheThreeVariables)
{
    struct Case {
        PlatformKit::EnvironmentMap environment;
        bool expected;
    };
    // A variable set to the empty string counts as no display, while one non-empty value is
    // enough, even "offscreen", which shows nothing on a screen.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"PATH", "/usr/bin"}, {"TERM", "xterm"}}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.environment));
        EXPECT_EQ(LaunchCheck::hasGraphicalDisplay(c.environment), c.expected);
    }
}

namespace {

/// Runs the bundle's executable (or a link to it) with a display-free environment.
CommandKit::ProcessRun::Outcome runApplication(const std::string& executable, std::vector<std::string> arguments,
                                               const std::string& home)
{
    CommandKit::ProcessRun::Request request;
    request.executable = executable;
    request.arguments = std::move(arguments);
    // Leak detection is off because an AddressSanitizer leak report would change the exit code and
    // standard error that the tests compare.
    request.environment = {{"HOME", home}, {"PATH", "/usr/bin:/bin"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    request.timeout = 60;
    return CommandKit::ProcessRun::run(request);
}

}  // namespace

TEST(LaunchCheckTest, ApplicationWithoutADisplayExitsWithOneClearLine)
{
    const TestSupport::TempHome home;
    const auto outcome = runApplication(DORVALE_EXECUTABLE, {}, home.path());
    EXPECT_EQ(outcome.exitCode, LaunchCheck::noDisplayExitCode);
    EXPECT_FALSE(outcome.terminated);
    // The match is exact, so one extra warning on standard error fails the test. Both sides share
    // one source for the text, so the searches below pin the words it must contain.
    EXPECT_EQ(outcome.standardError, LaunchCheck::noDisplayMessage());
    EXPECT_NE(outcome.standardError.find("graphical display"), std::string::npos);
    EXPECT_NE(outcome.standardError.find("Helpers/dorvale"), std::string::npos);
    EXPECT_EQ(outcome.standardOutput, "");
}

TEST(LaunchCheckTest, MisuseAsTheCommandLineToolExits64EvenWithoutADisplay)
{
    const TestSupport::TempHome home;
    // The link gives the same binary a different invocation path; with no arguments, that path is
    // all that separates the third case from the previous test.
    const std::filesystem::path link = std::filesystem::path(home.path()) / "bin" / "dorvale";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(DORVALE_EXECUTABLE, link);

    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {DORVALE_EXECUTABLE, {"install", "7"}},  // a subcommand of the tool
        {DORVALE_EXECUTABLE, {"--unknown"}},     // any other argument inside the bundle
        {link.string(), {}},                     // started under the tool's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable + " " + testing::PrintToString(c.arguments));
        const auto outcome = runApplication(c.executable, c.arguments, home.path());
        EXPECT_EQ(outcome.exitCode, LaunchCheck::misuseExitCode);
        EXPECT_NE(outcome.standardError.find("invoked as CLI"), std::string::npos) << outcome.standardError;
        // With no display either, both complaints could apply; this shows that misuse wins.
        EXPECT_EQ(outcome.standardError.find("graphical display"), std::string::npos);
    }
}
