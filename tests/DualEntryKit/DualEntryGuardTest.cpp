// The guard in a real process: the probe placed as X.app/Contents/MacOS/X.
#include "TempHome.h"

#include "CommandKit/CommandKitSync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// Compared with the whole of stderr, so the text has to match to the byte, including the missing
// newline at its end.
const std::string argv0Message = "error: GUI binary X invoked as CLI (argv0=x).\n"
                                 "PATH CLI is the Helpers symlink inside the app — ship the app (`ordwin ship`).\n"
                                 "Never symlink .app/Contents/MacOS/X to brew bin.";

// Builds a fresh application bundle for each test, with the probe as its executable X and a link
// bin/x to it named after the tool. Starting one or the other chooses what the guard sees as
// argv0.
class DualEntryGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The started processes inherit this environment, so settings of the machine that would
        // add a banner, hide it or pass the guard are replaced first.
        m_home.setEnv("TARKO_APP_STATE_ROOT", m_home.file("state"));
        m_home.setEnv("TARKO_APP_NO_STALE_BANNER", std::nullopt);
        m_home.setEnv("TARKO_APP_DUAL_ENTRY_DELEGATED", std::nullopt);
        m_gui = m_home.file("Applications/X.app/Contents/MacOS/X");
        fs::create_directories(fs::path(m_gui).parent_path());
        fs::copy_file(DUAL_ENTRY_PROBE_PATH, m_gui);
        // The names differ in case and no mode is declared, which gives the helpers mode. Equal
        // names would give argv, where the guard reports nothing.
        writeTestFile(m_home.file("Applications/X.app/Contents/Resources/package-identity.json"),
                      R"({"cli_product": "x", "gui_product": "X"})");
        m_link = m_home.file("bin/x");
        fs::create_directories(m_home.file("bin"));
        fs::create_symlink(m_gui, m_link);
    }

    TempHome m_home;
    std::string m_gui;
    std::string m_link;
};

}  // namespace

TEST_F(DualEntryGuardTest, StartedAsTheToolExplainsAndExits64)
{
    const auto byName = CommandKit::CommandKitSync::run(m_link, {}, 20.0);
    EXPECT_EQ(byName.exitCode, 64);
    EXPECT_EQ(byName.stderr, argv0Message);
    EXPECT_EQ(byName.stdout, "");

    // The name X is in order here, so the word "status" alone gives the misuse away.
    const auto bySubcommand = CommandKit::CommandKitSync::run(m_gui, {"status"}, 20.0);
    EXPECT_EQ(bySubcommand.exitCode, 64);
    EXPECT_TRUE(bySubcommand.stderr.starts_with("error: GUI binary X invoked as CLI (subcommand=status).\n"))
        << bySubcommand.stderr;
}

TEST_F(DualEntryGuardTest, RunsWhenLaunchedOrDelegated)
{
    const auto launched = CommandKit::CommandKitSync::run(m_gui, {}, 20.0);
    EXPECT_EQ(launched.exitCode, 0) << launched.stderr;
    EXPECT_EQ(launched.stdout, "running\n");

    m_home.setEnv("TARKO_APP_DUAL_ENTRY_DELEGATED", "1");
    // Both signs of misuse are present, the link's name and a subcommand, and the marker outweighs
    // them.
    const auto delegated = CommandKit::CommandKitSync::run(m_link, {"status"}, 20.0);
    EXPECT_EQ(delegated.exitCode, 0) << delegated.stderr;
    EXPECT_EQ(delegated.stdout, "running\n");
    EXPECT_EQ(delegated.stderr, "");
}

TEST_F(DualEntryGuardTest, StaleInstallBannerComesFirst)
{
    // The index is keyed by the tool's name, and its text ends up after the dash in the banner.
    writeTestFile(m_home.file("state/.agent-ops/install-stamps/stale-index.json"),
                  R"({"updatedAt": "2025-01-01T00:00:00Z", "stale": {"x": "소스가 2일 앞섬"}})");
    const std::string banner = "⚠ x: 설치본이 소스보다 낡았습니다 — 소스가 2일 앞섬\n"
                               "  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n";

    const auto misused = CommandKit::CommandKitSync::run(m_link, {}, 20.0);
    EXPECT_EQ(misused.exitCode, 64);
    EXPECT_EQ(misused.stderr, banner + argv0Message);

    // With --json the banner is left out but the misuse message stays.
    const auto quiet = CommandKit::CommandKitSync::run(m_link, {"--json"}, 20.0);
    EXPECT_EQ(quiet.exitCode, 64);
    EXPECT_EQ(quiet.stderr, argv0Message);

    m_home.setEnv("TARKO_APP_DUAL_ENTRY_DELEGATED", "1");
    // The banner does not depend on misuse: a delegated start that passes the guard prints it too.
    const auto delegated = CommandKit::CommandKitSync::run(m_link, {}, 20.0);
    EXPECT_EQ(delegated.exitCode, 0);
    EXPECT_EQ(delegated.stderr, banner);
}
