// The services' texts: where the built programs and the test programs find them, and
// that a service's message reaches the model as a text, never as its bare key.

#include "Dorvale/AppModel.h"

#include "ActionsFixture.h"
#include "QmlHarness.h"

#include "TempHome.h"

#include "CommandKit/ProcessRun.h"
#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/ResourceBundle.h"
#include "LocalizationKit/StringsFile.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
namespace ResourceBundle = LocalizationKit::ResourceBundle;

namespace {

/// The texts bundle the lookup settles on for a program started at `executable`.
std::string textsFoundFor(const std::string& executable)
{
    // Roots and application name both come from the bundle found for `executable`, so the path
    // handed in is what decides the answer.
    const auto bundle = LocalizationKit::Bundle::forExecutable(executable);
    const auto found = ResourceBundle::resolveLocalization(std::nullopt, ResourceBundle::resourceRoots(bundle),
                                                           ResourceBundle::mainAppName(bundle));
    // Links and dots are resolved so that the path can be compared as a string with the canonical
    // one a test expects. A failed lookup becomes "(none)", which shows up as an ordinary
    // mismatch.
    return found ? std::filesystem::weakly_canonical(found->path()).string() : std::string("(none)");
}

// A table that cannot be read comes back empty instead of failing here, so a caller has to notice
// it, by at() on a key or by checking for empty.
LocalizationKit::StringsFile::Table texts(const std::string& language)
{
    return LocalizationKit::StringsFile::readTable(std::string(DORVALE_LOCALIZATION_BUNDLE) + "/" + language +
                                                   ".lproj/Localizable.strings")
        .value_or(LocalizationKit::StringsFile::Table{});
}

class ServiceTextsTest : public ActionsFixture {};

}  // namespace

TEST(ServiceTextsLocationTest, BuiltProgramsAndTestProgramsFindTheApplicationsTexts)
{
    const TestSupport::TempHome home;
    const std::string expected = std::filesystem::canonical(DORVALE_LOCALIZATION_BUNDLE).string();
    // Two steps up from the executable: X.app/Contents/MacOS/X would give X.app/Contents, the
    // folder that also holds Helpers.
    const std::filesystem::path contents = std::filesystem::path(DORVALE_EXECUTABLE).parent_path().parent_path();
    const std::string tool = (contents / "Helpers" / "dorvale").string();
    ASSERT_TRUE(std::filesystem::exists(tool));
    // Installed for the shell: the tool linked into a bin folder of the home.
    const std::string linked = home.file(".local/bin/dorvale");
    // create_symlink makes no folders itself and throws when the link's folder is absent.
    std::filesystem::create_directories(std::filesystem::path(linked).parent_path());
    std::filesystem::create_symlink(tool, linked);

    struct Case {
        const char* name;
        std::string executable;
    };
    // All four must end at the same bundle. The link is the hard case, as nothing but the link
    // lies near it in the home, so the lookup has to follow it to the real tool.
    const std::vector<Case> cases = {
        {"the application", DORVALE_EXECUTABLE},
        {"the command-line tool", tool},
        {"the tool through a link", linked},
        {"this test program", PlatformKit::currentExecutablePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.executable);
        EXPECT_EQ(textsFoundFor(c.executable), expected);
    }

    // And the linked tool, run, speaks the core service's refusal in the chosen language.
    PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", "ko");
    CommandKit::ProcessRun::Request request;
    request.executable = linked;
    // The text is three blanks, which the service refuses as if nothing had been written.
    request.arguments = {"support", "submit", "--slug", "demo", "--text", "   "};
    // HOME is the temporary home, where the language chosen above is stored. Leak detection is off
    // in the child, as a leak report could add to its standard error and by itself make the exit
    // code non-zero.
    request.environment = {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    request.timeout = 60;
    const auto outcome = CommandKit::ProcessRun::run(request);
    EXPECT_NE(outcome.exitCode, 0);
    // at() throws for a key that is gone; an empty string in its place would be found in any
    // output.
    const std::string refusal = texts("ko").at("SupportInquiryService.return");
    EXPECT_NE(outcome.standardError.find(refusal), std::string::npos) << outcome.standardError;
    EXPECT_EQ(outcome.standardError.find("SupportInquiryService."), std::string::npos) << outcome.standardError;
}

TEST_F(ServiceTextsTest, ServiceMessagesReachTheModelAsTextsNotKeys)
{
    m_home.setEnv("VARN_DEV", "1");
    for (const char* language : {"ko", "en"}) {
        SCOPED_TRACE(language);
        const auto table = texts(language);
        // With an empty table isBareKey would be false for every text, and the checks below would
        // pass without testing anything.
        ASSERT_FALSE(table.empty());
        // Compares the whole text with the table's keys, so a key in the middle of a longer
        // message is not caught.
        const auto isBareKey = [&](const std::string& text) { return table.contains(text); };

        AppModel model(setup());
        ASSERT_TRUE(model.setLanguage(QString::fromLatin1(language)));
        // The fleet service's own refusal of an empty batch.
        ASSERT_TRUE(runGated(model, [&] { model.batchInstallFleet({}); }));
        // The whole log line is compared: both counts are 0 as the batch was empty, and the
        // service's text follows the dash, so a bare key there would not match.
        EXPECT_EQ(model.lastActionLog().toStdString(),
                  "✗ fleet batch-install ok=0 fail=0 — " + table.at("AppLifecycleService.message-5"));

        // The validation service's gate titles and summaries.
        model.setShowDeveloperTools(true);
        model.runPreShipValidation();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return model.preShipReport().has_value(); }, 60000));
        settle(model);
        const auto& gates = model.preShipReport()->gates;
        // Without a gate the loop would check nothing and still pass.
        ASSERT_FALSE(gates.empty());
        for (const auto& gate : gates) {
            SCOPED_TRACE(gate.key);
            EXPECT_FALSE(gate.title.empty());
            EXPECT_FALSE(isBareKey(gate.title)) << gate.title;
            // A summary may be empty, unlike a title, but it may not be a key either.
            EXPECT_FALSE(isBareKey(gate.summary)) << gate.summary;
        }
    }
}
