// `software outdated` and `software update --all` against the built tool: no host
// application is found (nothing can be staged in /Applications), so these show the
// no-finding path and the store phase against the loopback store.

#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"

using namespace DorvaleCLITest;

namespace {

class UpdateAllTest : public StoreToolTest {
protected:
    [[nodiscard]] std::string installedText() const
    {
        return PlatformKit::readFile(installFolder() + "/7-tool/tool.txt").value_or("(missing)");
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
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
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

    expectCases({{{"software", "update", "--all"},
                  hostLine + pendingLine +
                      "software update 1/1 7 Tool\n"
                      "fail update 7: The bundle of product 7 does not match its SHA-256 digest; it was not installed.\n"
                      "done fennex=0/0 store=0/1\n",
                  "", 1}});
    EXPECT_EQ(installedText(), "v1");

    // Signed out the store cannot be listed: the phase is skipped, which is no failure.
    ASSERT_EQ(run({"account", "sign-out"}).status, 0);
    const std::size_t requests = server.requests().size();
    expectCases({{{"software", "update", "--all"},
                  hostLine +
                      "done fennex=0/0 store=skipped Not signed in to the store. Sign in with your account, a token or a "
                      "credential card.\n",
                  "", 0}});
    EXPECT_EQ(server.requests().size(), requests);
}
