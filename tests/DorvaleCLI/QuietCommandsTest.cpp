// Commands that need no store open no connection and, where they need no service, read
// no store file and create nothing.

#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>

using namespace DorvaleCLITest;

namespace {

// Adds to the store fixture a second loopback server that acts as a proxy, and a listing of the
// Library folder to compare before and after a command.
class QuietCommandsTest : public StoreToolTest {
protected:
    [[nodiscard]] std::vector<std::string> supportTree() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.file("Library"))) {
            entries.push_back(entry.path().string());
        }
        // Directory iteration has no specified order, so the paths are sorted to make two listings
        // comparable. Only paths are listed, so a changed file content would not show.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    TestSupport::LoopbackServer proxy;
};

}  // namespace

TEST_F(QuietCommandsTest, CommandsWithoutTheStoreOpenNoConnection)
{
    serveCatalogue({itemWithoutBundle(9, "Notes", "", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    // Signing in may itself reach the server, so later commands are held to this count and not to
    // zero.
    const std::size_t signInRequests = server.requests().size();
    // Clients differ in which spelling they honour, so both cases are set; a connection attempt
    // that follows them would show up at the proxy.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        env[name] = proxy.baseURL();
    }
    env["VARN_DEV"] = "1";  // for `fleet list`
    // Signing out comes last, so the commands before it run with the account signed in.
    const std::vector<std::vector<std::string>> commands = {
        {"help"},     {"version"},  {"account"}, {"account", "--json"}, {"software", "uninstall", "7"},
        {"capabilities"}, {"guide"}, {"status"}, {"doctor", "--json"},
        {"support", "submit", "--slug", "x", "--text", "y"}, {"fleet", "list"}, {"account", "sign-out"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(joined(arguments));
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(server.requests().size(), signInRequests);
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(QuietCommandsTest, QuickAnswersLeaveACorruptStoreUnread)
{
    TestSupport::writeTestFile(home.file("Library/Application Support/Varn/folders.json"), "{corrupt");
    // Taken after the corrupt file is written, so that file belongs to the expected listing.
    const std::vector<std::string> before = supportTree();
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"help"}, {"version"}, {"-h"}, {"open"}, {"capabilities"}, {"guide"}, {"support", "submit", "--slug", "x", "--text", "y"}}) {
        SCOPED_TRACE(joined(arguments));
        const ToolRun result = run(arguments);
        // Exit status is not checked here; only a warning or a changed tree fails the test.
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
        EXPECT_EQ(supportTree(), before);
    }
    // A command that needs the library service reads the store, and says so.
    const ToolRun account = run({"account"});
    EXPECT_EQ(account.status, 0);
    // This is the counter-check: the corrupt file does cause a warning once it is read, so the
    // missing warnings above show that it was left unread.
    EXPECT_NE(account.err.find("warning: failed to load folders.json"), std::string::npos) << account.err;
}
