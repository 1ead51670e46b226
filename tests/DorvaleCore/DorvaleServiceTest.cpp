/*
 * Exercises the service facade on a temporary home: status, doctor reports, the remembered
 * monorepo root, the pre-ship gates and the files it keeps. The fixture supplies a memory
 * keychain, a fake workspace, a loopback store and a PATH of its own, and the tests steer the
 * service through these and through its stored defaults. Reports are compared by issue id and
 * severity, with message texts built from the same localization keys. Request lists and the fake
 * tool's log then show that nothing was contacted or run.
 */
#include "DorvaleCore/DorvaleService.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "FleetFixture.h"
#include "LoopbackServer.h"
#include "ServiceFixture.h"
#include "TempHome.h"
#include "VisibleLines.h"

#include "DeviceSignInKit/DeviceAccountManager.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;
namespace fs = std::filesystem;

// Has to cover each tool the doctor looks for. One left out here would be absent from every PATH
// below and add an issue to the rows that expect none.
const std::vector<std::string> allTools = {"ordwin", "probitt", "mendle", "sentrel", "pruvo", "lustrel", "quennet"};

// Keeps the report's order and any duplicates, so comparing the result checks the sequence of
// issues as well as their presence.
std::vector<std::string> idsOf(const DorvaleDoctorReport& report)
{
    std::vector<std::string> ids;
    for (const auto& issue : report.issues) {
        ids.push_back(issue.id);
    }
    return ids;
}

// Returns a pointer into the given report, which must outlive it, or null when no issue has the
// id. With duplicates the first one wins.
const DorvaleDoctorIssue* issueOf(const DorvaleDoctorReport& report, const std::string& id)
{
    for (const auto& issue : report.issues) {
        if (issue.id == id) {
            return &issue;
        }
    }
    return nullptr;
}

/// A facade on a temporary home with the default stores, a memory keychain and a fake
/// workspace; the store is the loopback server, which must see no request.
class DorvaleServiceTest : public ::testing::Test {
protected:
    // The members are already constructed when this body runs, so the server's address and the log
    // path are ready to be put into the environment.
    DorvaleServiceTest()
    {
        home.setEnv("VARN_BASE_URL", server.baseURL());
        home.setEnv("FAKE_TOOL_LOG", toolLog);
        home.setEnv("PATH", home.file("no-tools"));
    }

    // Without a catalogue the service finds its root through its own settings; with one, the
    // catalogue's root is forced. Each call builds a new service over the same home and keychain,
    // so what an earlier one stored there is still present.
    [[nodiscard]] std::unique_ptr<DorvaleService> facade(std::optional<LibraryCatalog> catalog = std::nullopt)
    {
        DorvaleService::Parts parts;
        parts.keychain = &keychain;
        parts.workspace = &workspace;
        parts.catalog = std::move(catalog);
        parts.installRoots = applicationRoots();
        return std::make_unique<DorvaleService>(home.path(), std::move(parts));
    }

    /// A catalogue over this monorepo that looks for installed bundles only in the home.
    [[nodiscard]] LibraryCatalog catalogAt(const std::string& root) const
    {
        return LibraryCatalog(root, applicationRoots());
    }

    /// The temporary home's applications folder, never the machine's.
    [[nodiscard]] std::vector<std::string> applicationRoots() const { return {home.file("Applications")}; }

    // Stores the item under the account manager's own service and account names, where the session
    // check looks for it. A failed assertion returns from this helper alone and not from the
    // calling test.
    void signIn()
    {
        ASSERT_TRUE(keychain
                        .add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                             std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt)
                        .ok());
    }

    /// A folder on PATH holding every developer tool but the given ones (each the fake tool).
    void toolsOnPath(const std::vector<std::string>& missing)
    {
        // The counter gives each call a new folder, bin-1, then bin-2. Links from an earlier call
        // therefore can't hide a missing tool, and create_symlink doesn't meet an existing name.
        const std::string bin = home.file("bin-" + std::to_string(++m_bins));
        fs::create_directories(bin);
        for (const std::string& tool : allTools) {
            if (std::find(missing.begin(), missing.end(), tool) == missing.end()) {
                fs::create_symlink(FAKE_TOOL_PATH, bin + "/" + tool);
            }
        }
        // Replaces PATH instead of extending it, so tools installed on the machine stay out of
        // sight.
        home.setEnv("PATH", bin);
    }

    // Switches the doctor from the buyer's list of issues to the developer's, and so has to be
    // called before doctor().
    void developerMode(std::unique_ptr<DorvaleService>& service)
    {
        service->userDefaults().set(std::string(DorvaleService::developerToolsKey), true);
    }

    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    KeychainKit::MemoryKeychainBackend keychain;
    DorvaleCoreTest::FakeWorkspace workspace;
    // Initialised from home, which must therefore stay declared above it.
    std::string toolLog = home.file("tools.log");

private:
    int m_bins = 0;
};

TEST_F(DorvaleServiceTest, BuyerModeReportsTheAccountAndOpensNoConnection)
{
    const std::vector<std::string> buyerIDs = {"product",    "software-ssot",   "account-session",
                                               "buyer-path", "update-pipeline", "dev-tools-hint"};
    auto service = facade();
    toolsOnPath({});  // the buyer's doctor ignores the developer tools

    // In buyer mode the signed-out warning alone is enough to make the report not ok.
    const DorvaleDoctorReport signedOut = service->doctor();
    EXPECT_EQ(idsOf(signedOut), buyerIDs);
    EXPECT_EQ(issueOf(signedOut, "account-session")->severity, "warn");
    EXPECT_FALSE(signedOut.ok);
    EXPECT_EQ(signedOut.phase, "hub-ia-v1");
    EXPECT_EQ(issueOf(signedOut, "product")->message, format("DorvaleService.message", {"Dorvale", "hub-ia-v1"}));
    EXPECT_EQ(service->statusLine(), "Dorvale phase=hub-ia-v1 account:signed-out");

    // The same service object sees the new keychain item, so the session must be read at each call
    // and not once at construction.
    signIn();
    const DorvaleDoctorReport signedIn = service->doctor();
    EXPECT_EQ(idsOf(signedIn), buyerIDs);
    EXPECT_EQ(issueOf(signedIn, "account-session")->severity, "info");
    EXPECT_EQ(issueOf(signedIn, "account-session")->message,
              format("DorvaleService.message-3", {*service->accountStatus().accountLabel}));
    EXPECT_TRUE(signedIn.ok);
    for (const auto& issue : signedIn.issues) {
        EXPECT_EQ(issue.severity, "info") << issue.id;
    }

    const DorvaleStatus status = service->status();
    EXPECT_EQ(status.phase, "hub-ia-v1");
    EXPECT_EQ(status.product, "Dorvale");
    EXPECT_EQ(status.sections, (std::vector<std::string>{"account", "apps", "store", "updates"}));
    EXPECT_EQ(status.account.session, VarnAccountSessionState::signedIn);
    EXPECT_EQ(service->signInURL(), server.baseURL());
    EXPECT_TRUE(server.requests().empty()) << "status and doctor ask the store nothing";
    EXPECT_FALSE(PlatformKit::fileExists(toolLog)) << "no tool was run";
}

// Feeds account states straight into the static function, which reaches states such as unknown
// without preparing a keychain.
TEST_F(DorvaleServiceTest, AccountSessionIssueByState)
{
    struct Case {
        VarnAccountStatus account;
        const char* severity;
        std::string message;
    };
    // Only signedOut is a warning. A session without a label shows "?" in its place, and an
    // unknown session is merely information.
    const std::vector<Case> cases = {
        {{VarnAccountSessionState::signedOut}, "warn", format("DorvaleService.message-4", {})},
        {{VarnAccountSessionState::signedIn, "varn.example"}, "info", format("DorvaleService.message-3", {"varn.example"})},
        {{VarnAccountSessionState::signedIn}, "info", format("DorvaleService.message-3", {"?"})},
        {{VarnAccountSessionState::unknown}, "info", format("DorvaleService.message-5", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const DorvaleDoctorIssue issue = DorvaleService::accountSessionIssue(c.account);
        EXPECT_EQ(issue.id, "account-session");
        EXPECT_EQ(issue.severity, c.severity);
        EXPECT_EQ(issue.message, c.message);
    }
    // Both sides of the loop's comparison come from format, so a text without a slot would pass
    // there. Two labels giving different texts proves that the slot exists.
    EXPECT_NE(cases[1].message, cases[2].message) << "the label fills the text's slot";
}

TEST_F(DorvaleServiceTest, DeveloperModeChecksTheToolsByLookingFilesUp)
{
    const std::string root = home.file("mono");
    FleetFixture::writeApp(root, "pendrel-tarko");
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        bool forcedRoot;
        std::vector<std::string> ids;
        bool ok;
    };
    const std::vector<std::string> tail = {"update-pipeline", "pre-ship-hint"};
    // Missing tools appear between fleet-library and update-pipeline, and fleet-repo appears only
    // when a root is known. Of the tools left out here, only ordwin turns ok to false: sentrel,
    // lustrel and quennet are reported as information.
    const std::vector<Case> cases = {
        {"every tool, no root", {}, false,
         {"product", "software-ssot", "account-session", "fleet-library", "update-pipeline", "pre-ship-hint"}, true},
        {"every tool, a root", {}, true,
         {"product", "software-ssot", "account-session", "fleet-repo", "fleet-library", "update-pipeline",
          "pre-ship-hint"},
         true},
        {"a required tool missing", {"ordwin"}, false,
         {"product", "software-ssot", "account-session", "fleet-library", "dep-tool.ordwin", "update-pipeline",
          "pre-ship-hint"},
         false},
        {"an optional tool missing", {"sentrel"}, false,
         {"product", "software-ssot", "account-session", "fleet-library", "dep-tool.sentrel", "update-pipeline",
          "pre-ship-hint"},
         true},
        {"a pipeline tool missing", {"lustrel", "quennet"}, false,
         {"product", "software-ssot", "account-session", "fleet-library", "pipeline-tool.lustrel",
          "pipeline-tool.quennet", "update-pipeline", "pre-ship-hint"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolsOnPath(c.missing);
        // The root travels in the catalogue and is not written to the stored defaults, so the rows
        // after the forced one start without a root again.
        auto service = facade(c.forcedRoot ? std::optional<LibraryCatalog>(catalogAt(root)) : std::nullopt);
        developerMode(service);
        const DorvaleDoctorReport report = service->doctor();
        EXPECT_EQ(idsOf(report), c.ids);
        EXPECT_EQ(report.ok, c.ok) << "signed out, yet only required tools decide";
        EXPECT_EQ(issueOf(report, "account-session")->severity, "warn");
        // Only the start of this text is fixed; the remainder is left unchecked.
        EXPECT_TRUE(issueOf(report, "fleet-library")->message.starts_with("fleet apps installed="));
        if (c.forcedRoot) {
            EXPECT_EQ(issueOf(report, "fleet-repo")->message, format("DorvaleService.message-6", {root}));
        }
        // These blocks run just in the rows where the tool is missing. That the issue is present
        // at all is already settled by the id comparison above.
        if (const auto* dep = issueOf(report, "dep-tool.ordwin")) {
            EXPECT_EQ(dep->severity, "warn");
            EXPECT_EQ(dep->message, format("DorvaleService.message-7",
                                           {LocalizationKit::CLILocalization::string("common.required"), "ordwin",
                                            "CLI not found"}));
        }
        if (const auto* dep = issueOf(report, "dep-tool.sentrel")) {
            EXPECT_EQ(dep->severity, "info");
        }
        if (const auto* pipeline = issueOf(report, "pipeline-tool.lustrel")) {
            EXPECT_EQ(pipeline->severity, "info") << "even a required pipeline tool";
        }
    }
    EXPECT_FALSE(PlatformKit::fileExists(toolLog)) << "the doctor runs no tool";
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DorvaleServiceTest, MonorepoRootIsRememberedTrimmedAndAForcedRootWins)
{
    const std::string remembered = home.file("mono-a");
    const std::string forced = home.file("mono-b");
    FleetFixture::writeApp(remembered, "alpha");
    FleetFixture::writeApp(forced, "beta");

    auto service = facade();
    EXPECT_EQ(service->monorepoRoot(), std::nullopt);
    // The surrounding blank and line break are stripped before the path is stored.
    service->setMonorepoRoot(" " + remembered + "\n");
    EXPECT_EQ(service->userDefaults().string("repoRoot"), remembered);
    // A blank value is ignored and doesn't reset the root, so the earlier path has to survive all
    // three calls.
    for (const char* blank : {"", "   ", "\n\t "}) {
        service->setMonorepoRoot(blank);
    }
    EXPECT_EQ(service->userDefaults().string("repoRoot"), remembered) << "blanks never clear it";
    EXPECT_EQ(service->monorepoRoot(), remembered);
    EXPECT_EQ(service->libraryStatus().repoRoot, remembered);
    EXPECT_EQ(service->libraryStatus().catalogSource, "monorepo+local");

    // The home still remembers mono-a at this point, so getting mono-b proves that the catalogue's
    // root takes precedence.
    auto forcedService = facade(catalogAt(forced));
    EXPECT_EQ(forcedService->monorepoRoot(), forced);
    EXPECT_EQ(forcedService->status().library.repoRoot, forced);
}

TEST_F(DorvaleServiceTest, AMonorepoRootThatCannotBeRememberedIsReportedOnOneVisibleLine)
{
    // The home's name carries a line break and a terminal command; its preferences file
    // is a folder, so nothing can be written there.
    const std::string otherHome = home.file("h\n\x1b]0;title\x07" "\xE2\x80\xAE");
    // Creating a folder at the file's path makes the write fail whatever rights the test runs
    // with, which file permissions would not guarantee. The name also holds U+202E, a character
    // that reverses the direction of displayed text.
    fs::create_directories(otherHome + "/Library/Preferences/net.kelvane.dorvale.plist");
    DorvaleService::Parts parts;
    parts.keychain = &keychain;
    parts.workspace = &workspace;
    const DorvaleService service(otherHome, std::move(parts));
    // The capture has to start before the call. A failed write ends in a warning on standard error
    // and not in an exception.
    testing::internal::CaptureStderr();
    service.setMonorepoRoot(home.file("mono"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("warning: cannot remember the monorepo root: ")) << printed;
    // The one line break is the warning's own ending. An unescaped one from the home's name would
    // make it two.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_TRUE(TestSupport::showsOnlyVisibleLines(printed, R"(h\u000a\u001b]0;title\u0007\u202e)"));
}

TEST_F(DorvaleServiceTest, TheDefaultRunnerFailsTheGatesWithoutThrowing)
{
    // PATH still names the empty no-tools folder, so the links go into the home's .local/bin. At
    // least one gate then has to get as far as the runner, as the count below demands.
    for (const std::string& tool : allTools) {
        fs::create_directories(home.file(".local/bin"));
        fs::create_symlink(FAKE_TOOL_PATH, home.file(".local/bin/" + tool));
    }
    auto service = facade();
    PreShipValidationReport report;
    ASSERT_NO_THROW(report = service->preShipValidation());
    EXPECT_FALSE(report.canShip);
    // The loop checks a gate only if its detail names the runner, so without this count it could
    // pass having checked nothing.
    std::size_t noRunner = 0;
    for (const auto& gate : report.gates) {
        if (gate.detail.find("no runner") != std::string::npos) {
            ++noRunner;
            EXPECT_NE(gate.status, "pass") << gate.key;
        }
    }
    EXPECT_GT(noRunner, 0U);
    EXPECT_FALSE(PlatformKit::fileExists(toolLog)) << "the default runner runs nothing";
    // Really running /bin/true would give exit code 0. The 127, which shells use for a command not
    // found, shows that the default runner starts no process.
    EXPECT_EQ(service->processRunner()("/bin/true", {}), (CommandKit::CommandResult{"", "no runner", 127}));
}

TEST_F(DorvaleServiceTest, EverythingItKeepsLiesUnderItsHome)
{
    // This folder lies beside the place where the process's own Library would be, so a file
    // written through HOME instead of the given home can be told apart.
    const std::string otherHome = home.file("other-home");
    DorvaleService::Parts parts;
    parts.keychain = &keychain;
    parts.workspace = &workspace;
    DorvaleService service(otherHome, std::move(parts));
    // Between them these three calls must leave the credentials file, the preferences and the
    // database that are checked below.
    service.software().saveCredentials("card-1");
    service.setMonorepoRoot("/somewhere");
    service.ensureDurableStore();

    EXPECT_TRUE(fs::exists(otherHome + "/Library/Application Support/Varn/credentials.env"));
    EXPECT_TRUE(fs::exists(otherHome + "/Library/Preferences/net.kelvane.dorvale.plist"));
    EXPECT_TRUE(fs::exists(otherHome + "/Library/Application Support/net.kelvane.dorvale/app.sqlite"));
    // Catches code that takes its base folder from the environment and ignores the home passed to
    // the constructor.
    EXPECT_FALSE(fs::exists(home.file("Library"))) << "nothing under the process's HOME";
    EXPECT_EQ(service.home(), otherHome);
}

// The address is computed once per process; CTest runs every test in a process of its own,
// so this is the first call, made without an override.
TEST(DorvaleServiceDefaultsTest, DefaultSignInAddressIsTheBuiltInStoreBaseAndStays)
{
    TestSupport::TempHome home;  // no VARN_BASE_URL
    KeychainKit::MemoryKeychainBackend keychain;
    DorvaleService::Parts parts;
    parts.keychain = &keychain;
    const DorvaleService service(home.path(), std::move(parts));
    // This first call fixes the address for the life of the process, so it has to come before the
    // override is set further down.
    EXPECT_EQ(DorvaleService::defaultSignInURL(), std::string(VarnEndpoint::production()));
    EXPECT_TRUE(DorvaleService::defaultSignInURL().starts_with("https://"));
    // With no override, the computed default and the address in the account status agree.
    EXPECT_EQ(DorvaleService::defaultSignInURL(), service.accountStatus().signInURL);
    // The account status follows the new value at its next call, while the default keeps the
    // address from its first computation.
    home.setEnv("VARN_BASE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(service.accountStatus().signInURL, "http://127.0.0.1:9");
    EXPECT_EQ(DorvaleService::defaultSignInURL(), std::string(VarnEndpoint::production())) << "computed once";
}

}  // namespace
