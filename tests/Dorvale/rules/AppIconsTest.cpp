/*
 * Checks which icon files are chosen for a fleet app and for a command line tool, using small
 * bundles written into a temporary home. One helper writes a bundle and returns its path; the
 * fleet test hands that path to the rule, while the tool test lets the rule find the bundle in the
 * applications folder by the tool's name. Bundles have to be on disk before the rule is asked,
 * since the answer depends on the files found.
 */
#include "DorvaleViewRules/AppIcons.h"

#include "FleetFixture.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;

namespace {

class AppIconsTest : public ::testing::Test {
protected:
    /// A bundle in the applications folder; `iconName` goes into CFBundleIconFile and
    /// `resource`, when given, is written into Contents/Resources.
    std::string bundle(const std::string& name, const std::optional<std::string>& iconName,
                       const std::optional<std::string>& resource = std::nullopt)
    {
        // The icon's name and the icon file are given separately, so a case can name an icon that
        // the bundle does not hold, as Pendrel does with "Gone.icns".
        std::map<std::string, std::string> keys{{"CFBundleIdentifier", "net.kelvane." + name}};
        if (iconName) {
            keys["CFBundleIconFile"] = *iconName;
        }
        const std::string path = FleetFixture::writeBundle(m_applications, name, keys);
        if (resource) {
            TestSupport::writeTestFile(path + "/Contents/Resources/" + *resource, "picture");
        }
        return path;
    }

    TestSupport::TempHome m_home;
    // Declared after m_home because its initializer uses it; members are initialized in the order
    // of declaration.
    std::string m_applications = m_home.file("Applications");
};

}  // namespace

TEST_F(AppIconsTest, AFleetAppTakesItsBundleIconElseItsPackagingIcons)
{
    const std::string source = m_home.file("mono/apps/ledger");
    // The test writes neither file, yet both are expected in this order: packaging icons are
    // returned as candidates without a check that they exist.
    const std::vector<std::string> packaging{source + "/Packaging/AppIcon.icns", source + "/Packaging/AppIcon.png"};
    TestSupport::writeTestFile(m_home.file("secret.png"), "not an icon of the bundle");
    struct Case {
        const char* name;
        std::optional<std::string> installPath;
        std::optional<std::string> sourceDirectory;
        std::vector<std::string> expected;
    };
    // An installed bundle decides alone: if it has no usable icon the answer is empty, even though
    // a source folder is given. The packaging icons are used only when the install path is absent
    // or no longer exists. Building the table calls the helper, so the bundles exist before the
    // loop starts.
    const std::vector<Case> cases = {
        {"named with its extension", bundle("Ledger", "Ledger.png", "Ledger.png"), source,
         {m_applications + "/Ledger.app/Contents/Resources/Ledger.png"}},
        {"named without an extension", bundle("Quill", "AppIcon", "AppIcon.icns"), source,
         {m_applications + "/Quill.app/Contents/Resources/AppIcon.icns"}},
        {"an installed bundle without its icon file stays generic", bundle("Pendrel", "Gone.icns"), source, {}},
        {"an installed bundle naming no icon stays generic", bundle("Tally", std::nullopt), source, {}},
        {"a name that leaves Resources", bundle("Sly", "../../../secret.png"), source, {}},
        {"the installed copy went away", m_applications + "/Removed.app", source, packaging},
        {"only sources", std::nullopt, source, packaging},
        {"neither", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppIcons::monorepoIconFiles(c.installPath, c.sourceDirectory), c.expected);
    }
}

TEST_F(AppIconsTest, AToolTakesTheIconOfItsFirstInstalledBundle)
{
    bundle("Ordwin", "Ordwin.png", "Ordwin.png");
    bundle("probitt", "AppIcon", "AppIcon.icns");
    bundle("Mendle", std::nullopt);
    struct Case {
        const char* cli;
        std::vector<std::string> expected;
    };
    // The tool name is matched exactly, in lower case: "ordwin" finds Ordwin.app but "Ordwin"
    // finds nothing. An installed bundle that names no icon, a tool with no bundle here and an
    // empty name all give an empty list.
    const std::vector<Case> cases = {
        {"ordwin", {m_applications + "/Ordwin.app/Contents/Resources/Ordwin.png"}},
        {"probitt", {m_applications + "/probitt.app/Contents/Resources/AppIcon.icns"}},
        {"mendle", {}},
        {"pruvo", {}},
        {"Ordwin", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cli);
        EXPECT_EQ(AppIcons::toolIconFiles(c.cli, m_applications), c.expected);
    }
}
