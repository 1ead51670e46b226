/*
 * Checks how a profile is read from a JSON identity file: which name wins, how the mode follows
 * from the names or from a declared value, and when there is no profile at all. A table of small
 * files covers a single load, a further test covers the two places a bundle may keep the file, and
 * the last looks at the name and word lists without files.
 */
#include "DualEntryKit/DualEntryProfile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DualEntryKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(DualEntryProfileTest, LoadsNamesAndModeFromTheIdentityFile)
{
    struct LoadCase {
        std::string name;
        std::string identity;
        std::optional<DualEntryMode> mode;  ///< absent: no profile
        std::string gui;
        std::string cli;
        std::vector<std::string> aliases;
    };
    // With no declared mode the names decide: {"cli": "tool"} makes both names "tool" and gives
    // argv, while "tool" and "Tool" differ and give helpers. A declared mode is trimmed and
    // overrides this, but an unknown spelling falls back to the names. A cli_product that is text
    // is final even when empty, so it blocks the fallback to cli; one that is a number does not.
    const std::vector<LoadCase> cases = {
        {"only cli", R"({"cli": "tool"})", DualEntryMode::argv, "tool", "tool", {}},
        {"names differing in case", R"({"cli": "tool", "gui_product": "Tool"})", DualEntryMode::helpers, "Tool", "tool", {}},
        {"product trimmed, wins over cli", R"({"cli_product": "  prod \n", "cli": "c", "gui_product": "G"})",
         DualEntryMode::helpers, "G", "prod", {}},
        {"empty product does not fall back", R"({"cli_product": "", "cli": "tool"})", std::nullopt, "", "", {}},
        {"product that is no text falls back", R"({"cli_product": 5, "cli": "tool"})", DualEntryMode::argv, "tool", "tool", {}},
        {"declared mode", R"({"cli": "t", "gui_product": "G", "dual_entry": " cli_only "})", DualEntryMode::cliOnly, "G", "t", {}},
        {"declared argv with different names", R"({"cli": "t", "gui_product": "G", "dual_entry": "argv"})",
         DualEntryMode::argv, "G", "t", {}},
        {"mode in capitals is no mode", R"({"cli": "t", "gui_product": "G", "dual_entry": "CLI_ONLY"})",
         DualEntryMode::helpers, "G", "t", {}},
        {"mode with a hyphen is no mode", R"({"cli": "t", "dual_entry": "cli-only"})", DualEntryMode::argv, "t", "t", {}},
        {"aliases as given", R"({"cli": "t", "cli_aliases": [" a ", "t"]})", DualEntryMode::argv, "t", "t", {" a ", "t"}},
        {"one alias that is no text drops them all", R"({"cli": "t", "cli_aliases": ["a", 1]})", DualEntryMode::argv, "t",
         "t", {}},
        {"empty GUI name stays empty", R"({"cli": "t", "gui_product": "  "})", DualEntryMode::helpers, "", "t", {}},
        {"no name", R"({"gui_product": "G"})", std::nullopt, "", "", {}},
        {"top level array", R"(["cli"])", std::nullopt, "", "", {}},
        {"malformed", R"({"cli": )", std::nullopt, "", "", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempHome home;
        writeTestFile(home.file("package-identity.json"), testCase.identity);
        const auto profile = DualEntryProfile::load(home.file("package-identity.json"));
        // Stops here on a mismatch, since the checks below dereference the profile and the mode.
        ASSERT_EQ(profile.has_value(), testCase.mode.has_value());
        if (!profile) {
            continue;
        }
        EXPECT_EQ(profile->mode, *testCase.mode);
        EXPECT_EQ(profile->guiExecutableName, testCase.gui);
        EXPECT_EQ(profile->cliProductName, testCase.cli);
        EXPECT_EQ(profile->cliAliases, testCase.aliases);
        // The folder follows the tool's name, so "prod" gives ".prod"; the values checked after it
        // are the same in each case that loads.
        EXPECT_EQ(profile->stampHomeRelativeDir, "." + testCase.cli);
        EXPECT_EQ(profile->stampFileName, "cli-install-version");
        EXPECT_EQ(profile->maxSafeCLIBytes, 5'000'000U);
        EXPECT_EQ(profile->versionProbeEnvKey, "DUAL_ENTRY_VERSION_PROBE");
        EXPECT_EQ(profile->cliSubcommands, DualEntryProfile::defaultCLISubcommands());
    }
    EXPECT_EQ(DualEntryProfile::load("/nonexistent/package-identity.json"), std::nullopt);
}

TEST(DualEntryProfileTest, BundleFallsBackToItsTopLevelFile)
{
    TempHome home;
    const std::string app = home.file("X.app");
    // A file that exists but does not parse counts as missing, so the load goes on to the one at
    // the top level.
    writeTestFile(app + "/Contents/Resources/package-identity.json", "{ broken");
    writeTestFile(app + "/package-identity.json", R"({"cli": "x", "gui_product": "X"})");
    const auto bundle = LocalizationKit::Bundle::open(app);
    ASSERT_TRUE(bundle);
    const auto profile = DualEntryProfile::loadFromPackageIdentity(*bundle);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->cliProductName, "x");

    // Once the inner file parses it wins over the top-level one. The bundle was opened before this
    // write, so the file is read at the call and not kept from before.
    writeTestFile(app + "/Contents/Resources/package-identity.json", R"({"cli": "inner"})");
    EXPECT_EQ(DualEntryProfile::loadFromPackageIdentity(*bundle)->cliProductName, "inner");
    EXPECT_EQ(DualEntryProfile::loadFromPackageIdentity(*LocalizationKit::Bundle::open(home.path())), std::nullopt);
}

TEST(DualEntryProfileTest, NamesAndSubcommands)
{
    DualEntryProfile profile;
    profile.cliProductName = "tool";
    // Aliases may repeat each other or the tool's name; the set folds "t", "tool", "t" and "tool"
    // into two names.
    profile.cliAliases = {"t", "tool", "t"};
    EXPECT_EQ(profile.cliNames(), (std::set<std::string>{"t", "tool"}));
    const auto& words = DualEntryProfile::defaultCLISubcommands();
    // Adding or removing a default subcommand means changing this count.
    EXPECT_EQ(words.size(), 22U);
    EXPECT_TRUE(words.contains("dual-entry"));
    EXPECT_FALSE(words.contains("Status"));
    EXPECT_EQ(dualEntryModeFromRaw("cli_only"), DualEntryMode::cliOnly);
    EXPECT_EQ(dualEntryModeFromRaw("Helpers"), std::nullopt);
}
