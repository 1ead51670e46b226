// `software outdated` and `software update --all` against the loopback store. The built
// tool signs in and installs; the two subcommands then run in process over an empty
// temporary applications folder, since the tool itself scans the machine's /Applications.
// So these show the no-finding path and the store phase.

#include "HostCLIRun.h"
#include "StoreFixture.h"

#include "DorvaleCore/URLSessionFetcher.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace DorvaleCLITest;

namespace {

class UpdateAllTest : public StoreToolTest {
protected:
    UpdateAllTest()
    {
        // The services in process read the environment the tool is given.
        for (const auto& [name, value] : env) {
            home.setEnv(name, value);
        }
        // The test program asks the vault helper for the card as the tool does.
        registerAgents({DORVALE_CLI_PATH, PlatformKit::currentExecutablePath()});
    }

    [[nodiscard]] std::string installedText() const
    {
        return PlatformKit::readFile(installFolder() + "/7-tool/tool.txt").value_or("(missing)");
    }

    /// `dorvale <arguments>` (which begin with "software") in process, as the tool would
    /// run it but over the temporary applications folder.
    [[nodiscard]] ToolRun runInProcess(const std::vector<std::string>& arguments) const
    {
        const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher;
        const DorvaleCLI::FennexHostCLI host(home.file("Applications"), fetcher,
                                             [](const DorvaleCore::FennexHostOutdated::Finding& finding) {
                                                 ADD_FAILURE() << "nothing to replace, yet " << finding.name;
                                             });
        DorvaleCLI::CLIServices services;
        const HostOutcome outcome =
            runHost(host, std::vector<std::string>(arguments.begin() + 1, arguments.end()), services);
        EXPECT_TRUE(outcome.handled);
        return {outcome.status, outcome.out, outcome.err};
    }
};

const std::string hostLine = "software update --all fennex-host=0\n";
const std::string pendingLine = "software update --all store=1\n";

}  // namespace

TEST_F(UpdateAllTest, StorePhaseUpdatesWhatIsPendingAndADryRunChangesNothing)
{
    serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v1"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v2"}})});

    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::int32_t status;
        std::string installed;  // the installed file afterwards
    };
    const std::vector<Case> cases = {
        {{"software", "outdated"}, "software outdated=0\n", 0, "v1"},
        {{"software", "--json", "outdated", "--json"}, "[\n\n]\n", 0, "v1"},
        // Pending work is a finding: a dry run exits 1, also with the option before "update".
        {{"software", "update", "--all", "--dry-run"}, hostLine + pendingLine + "done fennex=0/0 store=0/1\n", 1, "v1"},
        {{"software", "--dry-run", "update", "--all"}, hostLine + pendingLine + "done fennex=0/0 store=0/1\n", 1, "v1"},
        {{"software", "update", "7", "--all", "--json"},
         hostLine + pendingLine + "software update 1/1 7 Tool\nok update 7 Tool\ndone fennex=0/0 store=1/1\n", 0, "v2"},
        {{"software", "update", "--all"}, hostLine + "software update --all store=0\ndone fennex=0/0 store=0/0\n", 0, "v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ToolRun result = runInProcess(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(installedText(), c.installed);
    }
    expectCases({
        {{"software", "update", "--all", "--dev"}, usageOutput(), "error: unknown option(s): --dev\n", 64},
        {{"software", "outdated", "--all"}, usageOutput(), "error: unknown option(s): --all\n", 64},
    });
}

TEST_F(UpdateAllTest, FailedStoreUpdateIsReportedAndAnUnlistableStoreIsSkipped)
{
    serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v1"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    // The store offers a new release whose archive does not match its digest.
    const std::string offered = serveProduct(7, "Tool", {{"tool.txt", "v2"}});
    serveCatalogue({offered});
    server.reply("GET", "/api/products/7/bundle", TestSupport::ScriptedReply{.body = "not the archive"});

    ToolRun result = runInProcess({"software", "update", "--all"});
    EXPECT_EQ(result.out, hostLine + pendingLine + "software update 1/1 7 Tool\nfail update 7: " +
                              LocalizationKit::CLILocalization::format("LibraryController.message-4", {"7"}) +
                              "\ndone fennex=0/0 store=0/1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(installedText(), "v1");

    // Signed out the store cannot be listed: the phase is skipped, which is no failure.
    ASSERT_EQ(run({"account", "sign-out"}).status, 0);
    const std::size_t requests = server.requests().size();
    result = runInProcess({"software", "update", "--all"});
    EXPECT_EQ(result.out, hostLine + "done fennex=0/0 store=skipped " +
                              LocalizationKit::CLILocalization::string("SoftwareLibraryService.return") + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(server.requests().size(), requests);
}

// A product in an install folder that is refused is not updated, and the run says why in
// the one line every command that reads the folder gives, instead of passing it by.
TEST_F(UpdateAllTest, AProductInARefusedInstallFolderIsPassedOverWithTheRefusalLine)
{
    serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v1"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v2"}})});
    const std::string folder = installFolder();
    const struct {
        std::string name;
        mode_t mode;
        uid_t owner;
        std::string refusal;
    } cases[] = {
        {"our folder open to all", 0777, ::geteuid(), "others can write to it (chmod o-w " + folder + ")"},
        {"another user's folder", 0755, 4242, "another user owns it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"software", "update", "--all"},
              std::vector<std::string>{"software", "update", "--all", "--dry-run"}}) {
            SCOPED_TRACE(joined(arguments));
            const ToolRun result = runInProcess(arguments);
            EXPECT_EQ(result.out, hostLine + "software update --all store=0\ndone fennex=0/0 store=0/0\n");
            EXPECT_EQ(result.err, "warning: Refusing " + folder + ": " + c.refusal + "; nothing in it counts as installed\n");
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(installedText(), "v1");
        }
        ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
}
