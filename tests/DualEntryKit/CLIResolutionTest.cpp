/*
 * Tests how the command-line tool of an application with two entry points is found, told apart
 * from the GUI program and asked for its version. A candidate path is first judged safe or not,
 * resolution then takes the first safe one, and the version comes from a stamp file or from
 * running the tool. A good answer from the tool is written to the stamp, so the order of calls
 * within a test matters. The tests work in a temporary home, where a copied fake tool controlled
 * by environment variables plays the real one.
 */
#include "DualEntryKit/CLIResolution.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace DualEntryKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

// A name no real command folder holds, so only the temporary ~/.local/bin answers.
const std::string tool = "dorvale-test-tool";

// Sets the size limit to 5,000,000 bytes, which the boundary cases below depend on, and puts the
// stamp in a hidden folder of the home that is named after the tool.
DualEntryProfile toolProfile()
{
    DualEntryProfile made;
    made.guiExecutableName = "Vessra";
    made.cliProductName = tool;
    made.stampHomeRelativeDir = "." + tool;
    made.stampFileName = "cli-install-version";
    made.maxSafeCLIBytes = 5'000'000;
    made.versionProbeEnvKey = "DUAL_ENTRY_VERSION_PROBE";
    return made;
}

/// An executable file of the given size (sparse).
std::string makeExecutable(const std::string& path, std::uintmax_t size = 100)
{
    writeTestFile(path, "#!/bin/sh\n", 0755);
    fs::resize_file(path, size);
    return path;
}

class CLIResolutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The marker may be set in the environment the tests are started from. Left there, it
        // would make the version probe believe that it is nested and refuse to run.
        m_home.setEnv("DUAL_ENTRY_VERSION_PROBE", std::nullopt);
        m_localTool = m_home.file(".local/bin/" + tool);
    }

    /// The fake tool as the one safe candidate on the command folders.
    void installFakeTool()
    {
        fs::create_directories(fs::path(m_localTool).parent_path());
        // copy_file takes the permissions along, so the copy is executable without a further step.
        fs::copy_file(FAKE_TOOL_PATH, m_localTool);
    }

    // The home folder itself has no Contents/Helpers, so this bundle offers no embedded helper and
    // resolution depends on the candidates alone.
    [[nodiscard]] LocalizationKit::Bundle emptyBundle() const { return *LocalizationKit::Bundle::open(m_home.path()); }

    TempHome m_home;
    std::string m_localTool;
};

}  // namespace

TEST_F(CLIResolutionTest, TellsTheGUIInDisguiseFromARealTool)
{
    const std::string gui = makeExecutable(m_home.file("Vessra.app/Contents/MacOS/Vessra"));
    const std::string helper = makeExecutable(m_home.file("Vessra.app/Contents/Helpers/" + tool), 9'000'000);
    const std::string guiNamedHelper = makeExecutable(m_home.file("Other.app/Contents/Helpers/Vessra"));
    // The link has a harmless name in a harmless folder, so it can be recognized only by following
    // it to its target.
    const std::string link = m_home.file("bin/link-to-gui");
    fs::create_directories(m_home.file("bin"));
    fs::create_symlink(gui, link);
    // The size limit is inclusive: 5,000,000 bytes pass and one more does not. A helper inside the
    // application is exempt, since 9,000,000 bytes pass there, but it must not carry the GUI's
    // name. The last three cases are neither a masquerade nor safe, so one answer is not simply
    // the opposite of the other.
    const struct {
        std::string name;
        std::string path;
        bool masquerading;
        bool safe;
    } cases[] = {
        {"link into Contents/MacOS", link, true, false},
        {"5,000,001 bytes", makeExecutable(m_home.file("bin/big"), 5'000'001), true, false},
        {"5,000,000 bytes", makeExecutable(m_home.file("bin/limit"), 5'000'000), false, true},
        {"large helper", helper, false, true},
        {"helper named like the GUI", guiNamedHelper, true, false},
        {"not executable", (writeTestFile(m_home.file("bin/plain"), "x"), m_home.file("bin/plain")), false, false},
        {"missing", m_home.file("bin/none"), false, false},
        {"empty", "", false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DualEntryRules::isGUIMasquerading(testCase.path, toolProfile()), testCase.masquerading);
        EXPECT_EQ(DualEntryRules::isSafeCLIExecutable(testCase.path, toolProfile()), testCase.safe);
    }
}

TEST_F(CLIResolutionTest, TheRunningProgramIsASafeCandidateUnlessItIsTheGUI)
{
    const std::string running = PlatformKit::currentExecutablePath();
    ASSERT_FALSE(running.empty());
    DualEntryProfile roomy = toolProfile();
    // The 64-bit type is needed because shifting a plain int by 40 would be undefined behaviour.
    roomy.maxSafeCLIBytes = std::uint64_t{1} << 40;  // this test program is large
    const std::string link = m_home.file("bin/" + tool);
    fs::create_directories(m_home.file("bin"));
    fs::create_symlink(running, link);
    for (const std::string& candidate : {running, link}) {
        SCOPED_TRACE(candidate);
        EXPECT_TRUE(DualEntryRules::isSafeCLIExecutable(candidate, roomy)) << "the command-line program resolving to itself";
        DualEntryProfile namedLikeTheGUI = roomy;
        // Renaming the GUI in the profile turns the same file into the forbidden one. For the link
        // this works only if the name of its target is compared, since the link itself is named
        // after the tool.
        namedLikeTheGUI.guiExecutableName = PlatformKit::lastPathComponent(running);
        EXPECT_FALSE(DualEntryRules::isSafeCLIExecutable(candidate, namedLikeTheGUI)) << "the GUI resolving to itself";
    }
    // The link path comes back as it was given and is not replaced by its target.
    EXPECT_EQ(DualEntryRules::resolveCLIPath(roomy, std::vector<std::string>{link}, false, emptyBundle()), link);
}

TEST_F(CLIResolutionTest, CandidatesAndResolution)
{
    auto withAlias = toolProfile();
    withAlias.cliAliases = {"vs"};
    // Candidates are grouped by name, the product name before its aliases, and within a name the
    // home folder comes last. Resolution takes the first safe entry, so this order decides which
    // tool wins.
    EXPECT_EQ(DualEntryRules::defaultCLICandidates(withAlias),
              (std::vector<std::string>{"/opt/homebrew/bin/" + tool, "/usr/local/bin/" + tool,
                                        m_home.file(".local/bin/" + tool), "/opt/homebrew/bin/vs", "/usr/local/bin/vs",
                                        m_home.file(".local/bin/vs")}));

    fs::create_directories(m_home.file("Vessra.app/Contents"));
    const auto opened = LocalizationKit::Bundle::open(m_home.file("Vessra.app"));
    ASSERT_TRUE(opened);
    const auto& bundle = *opened;
    // The helper has not been created yet, so the lookup must check for the file and not merely
    // put a path together.
    EXPECT_EQ(DualEntryRules::embeddedHelperURL(toolProfile(), bundle), std::nullopt);
    const std::string helper = makeExecutable(m_home.file("Vessra.app/Contents/Helpers/" + tool));
    const std::string onPath = makeExecutable(m_home.file("bin/" + tool));
    const std::string gui = makeExecutable(m_home.file("bin/Vessra"));
    EXPECT_EQ(DualEntryRules::embeddedHelperURL(toolProfile(), bundle), helper);
    const std::vector<std::string> candidates = {m_home.file("bin/none"), gui, onPath};
    // With the flag set, the embedded helper wins although the candidates hold a safe tool too.
    // With the flag off, the missing file and the GUI are passed over and the third candidate is
    // taken.
    EXPECT_EQ(DualEntryRules::resolveCLIPath(toolProfile(), candidates, true, bundle), helper);
    EXPECT_EQ(DualEntryRules::resolveCLIPath(toolProfile(), candidates, false, bundle), onPath);
    // When the GUI is the sole candidate the answer is empty; it is not used as a last resort.
    EXPECT_EQ(DualEntryRules::resolveCLIPath(toolProfile(), std::vector<std::string>{gui}, false, emptyBundle()),
              std::nullopt);
}

TEST_F(CLIResolutionTest, InstallStampIsTwoLinesAndSkipsComments)
{
    EXPECT_EQ(DualEntryRules::installStampURL(toolProfile()), m_home.file("." + tool + "/cli-install-version"));
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), std::nullopt);
    DualEntryRules::writeInstallStamp(toolProfile(), "2.3.4");
    // The version is on the first line, and the comment behind it ends without a line feed.
    EXPECT_EQ(PlatformKit::readFile(DualEntryRules::installStampURL(toolProfile())),
              "2.3.4\n# dual-entry install stamp (" + tool + ")");
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), "2.3.4");

    // The empty line, the blank line and the comment are skipped, then "1.9.0" is taken with its
    // blanks trimmed. The later "2.0.0" is not looked at.
    writeTestFile(DualEntryRules::installStampURL(toolProfile()), "\n \t\n# comment\n\t 1.9.0 \t\n2.0.0\n");
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), "1.9.0");
    // No tool is installed in this test, so the version can come from the stamp alone.
    EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), std::nullopt, true, emptyBundle()), "1.9.0");
    writeTestFile(DualEntryRules::installStampURL(toolProfile()), "# only comments\n\n");
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), std::nullopt);
    // A stamp that is not UTF-8 is no stamp at all.
    for (const std::string& bytes : {std::string("1.9.\xff\n"), std::string("# \xc3\x28\n1.9.0\n")}) {
        SCOPED_TRACE(bytes);
        // In the second text the bad bytes sit in a comment and the version line is sound, yet the
        // whole file is rejected. The encoding therefore has to be checked before the lines are
        // searched.
        writeTestFile(DualEntryRules::installStampURL(toolProfile()), bytes);
        EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), std::nullopt);
    }
}

TEST_F(CLIResolutionTest, ProbeAsksTheToolAndStampsGoodAnswers)
{
    installFakeTool();
    // The tool is installed, but probing is switched off and there is no stamp, so the version is
    // empty.
    EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), std::nullopt, false, emptyBundle()), "");
    // The probe marks its child, and what the child prints is the version.
    m_home.setEnv("FAKE_TOOL_PRINT_ENV", "DUAL_ENTRY_VERSION_PROBE");
    EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), std::nullopt, true, emptyBundle()),
              "DUAL_ENTRY_VERSION_PROBE=1");
    // The answer is stored as it came, although it does not look like a version number.
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), "DUAL_ENTRY_VERSION_PROBE=1");
}

TEST_F(CLIResolutionTest, ProbeAnswerWithErrorIsStampedOnlyWhenExpected)
{
    installFakeTool();
    m_home.setEnv("FAKE_TOOL_STDOUT", "  error: no config\n");
    // The answer goes to the caller in all three cases. It reaches the stamp only when it equals
    // the expected version, which keeps an error message from being taken for the installed
    // version later on.
    const struct {
        const char* name;
        std::optional<std::string> expected;
        bool stamped;
    } cases[] = {
        {"nothing expected", std::nullopt, false},
        {"another version expected", "1.0.0", false},
        {"exactly this expected", "error: no config", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears the stamp of the case before. Removing a file that is not there is no error, so
        // the first round needs no special handling.
        fs::remove(DualEntryRules::installStampURL(toolProfile()));
        EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), testCase.expected, true, emptyBundle()),
                  "error: no config");
        EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()).has_value(), testCase.stamped);
    }
}

TEST_F(CLIResolutionTest, ProbeNeverHangsAndNeverNests)
{
    installFakeTool();
    m_home.setEnv("FAKE_TOOL_STDOUT", "1.0.0");
    m_home.setEnv("FAKE_TOOL_SLEEP", "30");
    // The tool ignores a request to terminate, so a probe that asked politely and then waited
    // would be stuck for the full 30 seconds.
    m_home.setEnv("FAKE_TOOL_IGNORE_TERM", "1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), std::nullopt, true, emptyBundle()), "");
    const auto took = std::chrono::steady_clock::now() - start;
    // The probe waits its deadline out (2.5 s less a little) and then ends; a loaded
    // machine may add seconds, a probe that waited for the tool would take its 30.
    EXPECT_GE(took, std::chrono::milliseconds(2400));
    EXPECT_LT(took, std::chrono::seconds(20));
    // A probe that timed out must not leave a stamp, or later calls could read a version that was
    // never answered.
    EXPECT_EQ(DualEntryRules::readInstallStamp(toolProfile()), std::nullopt);

    m_home.setEnv("FAKE_TOOL_SLEEP", std::nullopt);
    m_home.setEnv("FAKE_TOOL_COUNT", m_home.file("runs"));
    // Plays the part of a tool that was itself started by a probe. Such a process must not start
    // another one, and the missing count file proves that no child ran.
    m_home.setEnv("DUAL_ENTRY_VERSION_PROBE", "1");
    EXPECT_EQ(DualEntryRules::installedCLIVersion(toolProfile(), std::nullopt, true, emptyBundle()), "");
    EXPECT_FALSE(PlatformKit::fileExists(m_home.file("runs")));
}

TEST_F(CLIResolutionTest, DiagnoseListsMasqueradesAndNeedsASafeTool)
{
    const std::string gui = makeExecutable(m_home.file("Vessra.app/Contents/MacOS/Vessra"));
    const std::string link = m_home.file("bin/masked");
    fs::create_directories(m_home.file("bin"));
    fs::create_symlink(gui, link);
    const std::string safe = makeExecutable(m_home.file("bin/" + tool));
    DualEntryRules::writeInstallStamp(toolProfile(), "3.0.0");

    // The first candidate does not exist and is passed over without an issue. The link to the GUI
    // is reported, and it makes the diagnosis fail even though a safe tool was found before it.
    const auto masked = DualEntryRules::diagnose(toolProfile(), std::vector<std::string>{m_home.file("bin/none"), safe, link});
    // The issue names both the link and the file it leads to, so the reader can see what hides
    // behind the name.
    EXPECT_EQ(masked, (DualEntryRules::Diagnosis{false, safe, {"GUI masquerade: " + link + " → " + gui}, "3.0.0"}));

    const auto clean = DualEntryRules::diagnose(toolProfile(), std::vector<std::string>{safe});
    EXPECT_EQ(clean, (DualEntryRules::Diagnosis{true, safe, {}, "3.0.0"}));

    // An empty list produces one issue of its own, so a failed diagnosis still tells the user what
    // is wrong.
    const auto none = DualEntryRules::diagnose(toolProfile(), std::vector<std::string>{});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.issues, std::vector<std::string>{
                               "no safe CLI on PATH — ship the app so Helpers is on PATH (not a second install-cli axis)"});
}
