/*
 * Tests localized output end to end by running a real child process from inside an application
 * folder built for each test. The language reaches that process through the stored defaults, and
 * the texts through the bundle it finds from its own location. Calls go either straight to the
 * tool or through a link outside the application, and the printed line is compared whole.
 */
#include "TempHome.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using TestSupport::TempHome;

namespace {

/// Dorvale.app with the probe as its command-line tool and a copy of the built texts;
/// the English table gains one key that Korean lacks.
class LocalizationProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const std::string app = m_home.file("Applications/Dorvale.app");
        const std::string resources = app + "/Contents/Resources/Dorvale_LocalizationKit.bundle";
        // The parent folders must exist first: neither copy_file nor create_symlink makes them.
        fs::create_directories(app + "/Contents/Helpers");
        fs::create_directories(resources);
        // Since the target already exists, this copies the contents of the source folder into it,
        // not the folder itself.
        fs::copy(LOCALIZATION_BUNDLE_DIR, resources, fs::copy_options::recursive);
        m_tool = app + "/Contents/Helpers/dorvale";
        fs::copy_file(LOCALIZATION_PROBE_PATH, m_tool);
        // Appends, so the built texts stay. The leading line feed keeps the new pair off the last
        // existing line, and the temporary stream closes at the end of the statement, before any
        // tool runs.
        std::ofstream(resources + "/en.lproj/Localizable.strings", std::ios::app) << "\n\"probe.onlyEnglish\" = \"English fallback\";\n";

        m_link = m_home.file("bin/dorvale");
        fs::create_directories(m_home.file("bin"));
        fs::create_symlink(m_tool, m_link);
    }

    std::string run(const std::string& executable, const std::string& language, const std::string& key)
    {
        // Must come before the launch, as the child looks the language up while it runs.
        PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", language);
        const auto result = CommandKit::CommandKitSync::run(executable, {key}, 20.0);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return result.stdout;
    }

    TempHome m_home;
    std::string m_tool;
    std::string m_link;
};

}  // namespace

TEST_F(LocalizationProbeTest, ToolInHelpersSpeaksTheChosenLanguage)
{
    for (const std::string& executable : {m_tool, m_link}) {
        SCOPED_TRACE(executable);
        EXPECT_EQ(run(executable, "ko", "section.account"), "계정\n");
        EXPECT_EQ(run(executable, "en", "section.account"), "Account\n");
    }
}

TEST_F(LocalizationProbeTest, MissingTextFallsBackToTheCatalogThenToTheKey)
{
    EXPECT_EQ(run(m_link, "ko", "probe.onlyEnglish"), "English fallback\n");
    // Found in no table, so the key itself is printed.
    EXPECT_EQ(run(m_link, "ko", "probe.nowhere"), "probe.nowhere\n");
}
