/*
 * Checks the decision whether a windowed application was started as if it were its command-line
 * tool, and the message that says so. Profile, command line and environment are handed in as plain
 * values, so no process is started and the real environment plays no part. The decision does look
 * at files, so its test lays out a bundle, a copy outside it and two links.
 */
#include "DualEntryKit/DualEntryRules.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace DualEntryKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// The two names differ only in case, so a comparison that ignored case would take the GUI for the
// tool.
DualEntryProfile profile(DualEntryMode mode = DualEntryMode::helpers)
{
    DualEntryProfile result;
    result.mode = mode;
    result.guiExecutableName = "Tool";
    result.cliProductName = "tool";
    result.cliAliases = {"tl"};
    result.cliSubcommands = DualEntryProfile::defaultCLISubcommands();
    return result;
}

}  // namespace

TEST(DualEntryRulesTest, DecidesWhenTheGuiIsUsedAsTheTool)
{
    TempHome home;
    const std::string gui = home.file("Tool.app/Contents/MacOS/Tool");
    writeTestFile(gui, "", 0755);
    const std::string copy = home.file("elsewhere/Tool");
    writeTestFile(copy, "", 0755);
    std::filesystem::create_directories(home.file("bin"));
    // Both links lead to the same executable. "tool" gives itself away by name; "Tool" carries the
    // GUI's own name, so there the link's target has to be followed to find the bundle.
    std::filesystem::create_symlink(gui, home.file("bin/tool"));
    std::filesystem::create_symlink(gui, home.file("bin/Tool"));

    struct MisuseCase {
        std::string name;
        DualEntryMode mode;
        std::vector<std::string> commandLine;
        PlatformKit::EnvironmentMap environment;
        bool expected;
    };
    // The first two rows carry both signs of misuse, and the argv mode or the marker "1" still
    // clears them. Further down, arguments decide: a lone --permission-bootstrap= option is a
    // launch but turns into misuse with a second argument, and a path is misuse from inside a
    // bundle but not for the copy.
    const std::vector<MisuseCase> cases = {
        {"argv mode never", DualEntryMode::argv, {home.file("bin/tool"), "status"}, {}, false},
        {"delegated start", DualEntryMode::helpers, {home.file("bin/tool"), "status"}, {{"TARKO_APP_DUAL_ENTRY_DELEGATED", "1"}},
         false},
        {"marker with another value", DualEntryMode::helpers, {home.file("bin/tool")}, {{"TARKO_APP_DUAL_ENTRY_DELEGATED", "true"}},
         true},
        {"marker empty", DualEntryMode::cliOnly, {home.file("bin/tool")}, {{"TARKO_APP_DUAL_ENTRY_DELEGATED", ""}}, true},
        {"empty command line", DualEntryMode::helpers, {}, {}, false},
        {"under the tool's name", DualEntryMode::helpers, {home.file("bin/tool")}, {}, true},
        {"under an alias", DualEntryMode::helpers, {"tl"}, {}, true},
        {"launcher start without arguments", DualEntryMode::helpers, {gui}, {}, false},
        {"a subcommand", DualEntryMode::helpers, {gui, "status"}, {}, true},
        {"a subcommand in capitals is none", DualEntryMode::helpers, {copy, "Status"}, {}, false},
        {"permission bootstrap alone", DualEntryMode::helpers, {gui, "--permission-bootstrap=camera"}, {}, false},
        {"permission bootstrap with more", DualEntryMode::helpers, {gui, "--permission-bootstrap=camera", "x"}, {}, true},
        {"a system option", DualEntryMode::helpers, {gui, "-NSDocumentRevisionsDebugMode", "YES"}, {}, false},
        {"a document inside the bundle", DualEntryMode::helpers, {gui, "/tmp/file.txt"}, {}, true},
        {"a link to the bundle's GUI", DualEntryMode::helpers, {home.file("bin/Tool"), "/tmp/file.txt"}, {}, true},
        {"a copy outside any bundle", DualEntryMode::helpers, {copy, "/tmp/file.txt"}, {}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DualEntryRules::isMisusedAsCLI(profile(testCase.mode), testCase.commandLine, testCase.environment),
                  testCase.expected);
    }
}

TEST(DualEntryRulesTest, MessageNamesWhatGaveTheMisuseAway)
{
    const std::string tail = ").\nPATH CLI is the Helpers symlink inside the app — ship the app (`ordwin ship`).\n"
                             "Never symlink .app/Contents/MacOS/Tool to brew bin.";
    // The tool's name or alias is reported before any word, by its last path component:
    // "/usr/local/bin/tl" gives "tl".
    EXPECT_EQ(DualEntryRules::misuseMessage(profile(), {"/usr/local/bin/tl", "x"}),
              "error: GUI binary Tool invoked as CLI (argv0=tl" + tail);
    EXPECT_EQ(DualEntryRules::misuseMessage(profile(), {"/A/Tool.app/Contents/MacOS/Tool", "status"}),
              "error: GUI binary Tool invoked as CLI (subcommand=status" + tail);
    // The message does not decide anything itself, so with no word to name it puts "?".
    EXPECT_EQ(DualEntryRules::misuseMessage(profile(), {"/A/Tool.app/Contents/MacOS/Tool"}),
              "error: GUI binary Tool invoked as CLI (subcommand=?" + tail);
}
