/*
 * Checks how the bundle with the texts is found, from the path of the running program to the
 * folder holding the languages. The executable's path gives a bundle object, that gives a list of
 * resource folders, and the candidates in those folders are ranked by name against the
 * application's name. Some tests pass folders in directly to isolate the ranking, while the later
 * ones start from an executable path and check the folder list as well.
 */
#include "LocalizationKit/ResourceBundle.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

/// A bundle folder holding one language table, directly or in Contents/Resources.
void makeBundle(const std::string& path, bool nested = false)
{
    writeTestFile(path + (nested ? "/Contents/Resources" : "") + "/en.lproj/Localizable.strings", "\"k\" = \"v\";");
}

std::string lastComponent(const std::optional<Bundle>& bundle)
{
    return bundle ? PlatformKit::lastPathComponent(bundle->path()) : "<none>";
}

}  // namespace

TEST(ResourceBundleTest, RanksTheApplicationsOwnBundleFirstAndLibraryKitsLast)
{
    struct RankCase {
        std::string candidate;
        std::optional<std::string> appName;
        int expected;
    };
    // A lower number is better. Rank 0 needs the application's name followed by "_", ignoring
    // case, hyphens and spaces: "My-App" matches "myapp_Core" but not "MyAppCore". Rank 2 is for
    // names starting with lower-case "morvik_" or "morvik-"; with a capital M the name is
    // ordinary, rank 1. An empty or absent application name matches nothing, so it cannot lift a
    // bundle to rank 0.
    const std::vector<RankCase> cases = {
        {"/r/Dorvale_LocalizationKit.bundle", "Dorvale", 0},
        {"/r/dorvale_Core.resources", "Dorvale", 0},
        {"/r/myapp_Core.bundle", "My-App", 0},
        {"/r/myapp_Core.bundle", "My App", 0},
        {"/r/MyAppCore.bundle", "My-App", 1},
        {"/r/Other.bundle", "Dorvale", 1},
        {"/r/morvik_Widgets.bundle", "Dorvale", 2},
        {"/r/morvik-widgets.bundle", "Dorvale", 2},
        {"/r/Morvik_Widgets.bundle", "Dorvale", 1},
        {"/r/Dorvale_Core.bundle", "", 1},
        {"/r/Dorvale_Core.bundle", std::nullopt, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.candidate + " for " + testCase.appName.value_or("<none>"));
        EXPECT_EQ(ResourceBundle::rank(testCase.candidate, testCase.appName), testCase.expected);
    }
}

TEST(ResourceBundleTest, ChoosesTheBestRankedBundleThatHoldsLanguageFolders)
{
    TempHome home;
    const std::string root = home.file("Resources");
    makeBundle(root + "/morvik_Kit.bundle");
    makeBundle(root + "/Dorvale_Texts.bundle");
    // Rank 0 beats rank 2.
    EXPECT_EQ(lastComponent(ResourceBundle::resolveLocalization(std::nullopt, {root}, "Dorvale")), "Dorvale_Texts.bundle");

    TempHome other;
    // A separate folder, so that Dorvale_Texts.bundle from above cannot win here.
    const std::string second = other.file("Resources");
    makeBundle(second + "/morvik-kit.bundle");
    makeBundle(second + "/Other.bundle");
    std::filesystem::create_directories(second + "/Dorvale_Empty.bundle/Contents/Resources");  // rank 0, no languages
    makeBundle(second + "/Strings.Bundle");  // not a candidate: the extension is case-sensitive
    // The rank 0 bundle holds no languages and is passed over, which leaves rank 1 ahead of rank
    // 2.
    EXPECT_EQ(lastComponent(ResourceBundle::resolveLocalization(std::nullopt, {second}, "Dorvale")), "Other.bundle");
    // A given name, written without its extension, overrides the ranking.
    EXPECT_EQ(lastComponent(ResourceBundle::resolveLocalization("morvik-kit", {second}, "Dorvale")), "morvik-kit.bundle");
    // Looking up by name alone does not ask for language folders, so the empty bundle is found.
    EXPECT_EQ(lastComponent(ResourceBundle::resolveNamed("Dorvale_Empty", {second})), "Dorvale_Empty.bundle");
}

TEST(ResourceBundleTest, CatalogRootIsTheFolderThatHoldsTheLanguages)
{
    TempHome home;
    const std::string root = home.file("Resources");
    makeBundle(root + "/Dorvale_Nested.bundle", true);
    // The root is the inner folder, because the language folders lie there and not directly in the
    // bundle.
    EXPECT_EQ(ResourceBundle::resolveLocalizationRoot(std::nullopt, {root}, "Dorvale"),
              root + "/Dorvale_Nested.bundle/Contents/Resources");
    // A folder that does not exist yields no result, not an error.
    EXPECT_EQ(ResourceBundle::resolveLocalizationRoot(std::nullopt, {home.file("nowhere")}, "Dorvale"), std::nullopt);
    EXPECT_EQ(ResourceBundle::resolveLocalization(std::nullopt, {}, "Dorvale"), std::nullopt);
}

TEST(ResourceBundleTest, ToolInHelpersFindsTheApplicationsResourcesAlsoThroughALink)
{
    TempHome home;
    const std::string app = home.file("Dorvale.app");
    writeTestFile(app + "/Contents/Helpers/dorvale", "#!/bin/sh\n", 0755);
    makeBundle(app + "/Contents/Resources/Dorvale_LocalizationKit.bundle");
    std::filesystem::create_directories(home.file("bin"));
    std::filesystem::create_symlink(app + "/Contents/Helpers/dorvale", home.file("bin/dorvale"));

    for (const std::string& executable : {app + "/Contents/Helpers/dorvale", home.file("bin/dorvale")}) {
        SCOPED_TRACE(executable);
        const Bundle tool = Bundle::forExecutable(executable);
        const auto roots = ResourceBundle::resourceRoots(tool);
        // The name comes from the executable, in lower case. It still finds
        // "Dorvale_LocalizationKit" because the ranking ignores case.
        EXPECT_EQ(ResourceBundle::mainAppName(tool), "dorvale");
        EXPECT_EQ(lastComponent(ResourceBundle::resolveLocalization(std::nullopt, roots, "dorvale")),
                  "Dorvale_LocalizationKit.bundle");

        // Compares standardized copies, so that two spellings of one folder can count as the same.
        // Sorting puts equal paths side by side, which adjacent_find needs; the search order in
        // roots stays untouched.
        std::vector<std::string> standardized;
        for (const auto& root : roots) {
            standardized.push_back(PlatformKit::standardizedPath(root));
        }
        std::sort(standardized.begin(), standardized.end());
        EXPECT_EQ(std::adjacent_find(standardized.begin(), standardized.end()), standardized.end())
            << "a folder is searched twice";
    }
}

TEST(ResourceBundleTest, WindowedApplicationSearchesItsOwnResources)
{
    TempHome home;
    const std::string app = home.file("Dorvale.app");
    const Bundle gui = Bundle::forExecutable(app + "/Contents/MacOS/Dorvale");
    EXPECT_EQ(gui.path(), app);
    EXPECT_EQ(gui.resourcePath(), app + "/Contents/Resources");
    // Two candidates, nearest first: Resources beside the executable, then Resources one level up.
    // For this path the second is the application's own folder.
    EXPECT_EQ(ResourceBundle::helpersAppResourceRootsResolving(app + "/Contents/MacOS/Dorvale"),
              (std::vector<std::string>{app + "/Contents/MacOS/Resources", app + "/Contents/Resources"}));
    const auto roots = ResourceBundle::resourceRoots(gui);
    // Asks only that the folder is among the roots, whatever its position.
    EXPECT_NE(std::find(roots.begin(), roots.end(), app + "/Contents/Resources"), roots.end());
}
