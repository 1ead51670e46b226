// The buyer's main road through the real tool: sign in with a vault card, look at the
// account and the products, install, open, remove, sign out.

#include "ImmutableItem.h"
#include "StoreFixture.h"
#include "ZipFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace DorvaleCLITest;

namespace {

// Adds nothing to the store fixture; the suite has a type of its own so that its tests are
// reported under this name.
class MainRoadTest : public StoreToolTest {};

// CFBundleExecutable has to match the file under Contents/MacOS in the served bundles, here
// "tool".
const std::string toolPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>net.example.tool</string>
<key>CFBundleExecutable</key><string>tool</string>
</dict></plist>
)";

// Polls every 50 ms and returns at the first sight of the file, so a long limit costs time only on
// failure. A limit of zero returns false without looking once.
bool appearsWithin(const std::string& path, std::chrono::seconds limit)
{
    // The steady clock keeps the limit right even when the system's wall clock is set during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (PlatformKit::fileExists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The whole text of `account` without a session. The road compares it both before sign-in and
// after sign-out, so signing out has to lead back to exactly the first state.
std::string signedOutLines(const std::string& base)
{
    return "account: signed-out\n  sign-in: dorvale account sign-in --card <vault-credential-id>\n  web: " + base + "\n";
}

}  // namespace

// One long test on purpose of state: each step works on what the step before left in the same home
// folder, so the order of the runs matters.
TEST_F(MainRoadTest, SignInListInstallOpenUninstallSignOut)
{
    // The served script writes to $HOME/tool-ran, so this file can appear only once the installed
    // program has really run.
    const std::string marker = home.file("tool-ran");
    // Product 7 has a bundle and product 9 has none, which gives the later counts: products=2 but
    // bundleAvailable=1.
    serveCatalogue({
        serveProduct(7, "Tool",
                     {{"Tool.app/Contents/Info.plist", toolPlist},
                      {"Tool.app/Contents/MacOS/tool", "#!/bin/sh\necho ran > \"$HOME/tool-ran\"\n", true}}),
        itemWithoutBundle(9, "Notes", "", "web-app"),
    });
    const std::string credentials = home.file("Library/Application Support/Varn/credentials.env");

    EXPECT_EQ(run({"account"}).out, signedOutLines(server.baseURL()));

    ToolRun result = run({"account", "sign-in", "--card", "c1"});
    EXPECT_EQ(result.out, "ok sign-in products=2\n");
    EXPECT_EQ(result.err, "");
    // Fatal, unlike the checks above it, because every later step up to sign-out needs the
    // session.
    ASSERT_EQ(result.status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(credentials.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; what remains must be read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The store is asked with the secret the vault gave out, not with the card id "c1" that was
    // typed.
    EXPECT_EQ(catalogueKeys(), std::vector<std::string>{"Bearer vault-secret"});

    EXPECT_EQ(run({"account"}).out, "account: signed-in  host=127.0.0.1\n"
                                    "  plan: vault-card\n"
                                    "  credential: vault-card / session OK\n"
                                    "  re-auth: dorvale account sign-in --card <vault-credential-id>\n");
    // The second "status" is a surplus word and must not disturb the answer. The expected JSON has
    // its keys in alphabetical order and its slashes escaped, and takes the port from the running
    // server.
    result = run({"account", "status", "status", "--json"});
    EXPECT_EQ(result.out, "{\n  \"accountLabel\" : \"127.0.0.1\",\n  \"planLabel\" : \"vault-card\",\n"
                          "  \"session\" : \"signedIn\",\n  \"signInURL\" : \"http:\\/\\/127.0.0.1:" +
                              std::to_string(server.port()) + "\"\n}\n");

    result = run({"software", "list", "--all"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("software products=2 bundleAvailable=1 updates=0\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  7     notInstalled      "), std::string::npos) << result.out;
    result = run({"software", "list", "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(PlatformKit::parseJson(result.out).size(), 2u);

    result = run({"software", "install", "7"});
    EXPECT_EQ(result.out, "ok install 7\n");
    EXPECT_EQ(result.status, 0) << result.err;
    // The product's folder is named after its id and its name in lower case: 7 and "Tool" give
    // "7-tool".
    const std::string installed = installFolder() + "/7-tool";
    // Unpacking has to keep the execute permission, or the later open could not start the script.
    EXPECT_TRUE(PlatformKit::isExecutableFile(installed + "/Tool.app/Contents/MacOS/tool"));
    // An unreadable file counts as empty text, so a missing record file fails this check. The
    // opposite check after the uninstall accepts both a missing file and one without the product.
    EXPECT_NE(PlatformKit::readFile(home.file("Library/Application Support/Varn/installations.json")).value_or("").find("7-tool"),
              std::string::npos);
    // The downloaded archive must be gone after the install. The iterator throws if the tmp folder
    // does not exist, so the folder itself has to be there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.file("tmp"))) {
        EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
    }

    result = run({"software", "open", "7", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The output is checked in pieces because the text inside the brackets before "app" and the
    // text after "next:" are left open here.
    EXPECT_TRUE(result.out.starts_with("ok open 7 (")) << result.out;
    EXPECT_NE(result.out.find(" · app)\n  path: " + installed + "/Tool.app\n  install: " + installed + "\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\n  next: "), std::string::npos) << result.out;
    // The program writes its marker in its own time, possibly after `open` has returned, hence the
    // wait instead of a single look.
    EXPECT_TRUE(appearsWithin(marker, std::chrono::seconds(60))) << "the bundle's executable ran";

    result = run({"software", "uninstall", "7"});
    EXPECT_EQ(result.out, "ok uninstall 7\n");
    EXPECT_FALSE(PlatformKit::pathExists(installed));
    EXPECT_EQ(PlatformKit::readFile(home.file("Library/Application Support/Varn/installations.json")).value_or("").find("7-tool"),
              std::string::npos);

    result = run({"account", "sign-out"});
    EXPECT_EQ(result.out, "ok signed-out\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run({"account"}).out, signedOutLines(server.baseURL()));
}

TEST_F(MainRoadTest, FailedSignInSavesNothing)
{
    serveCatalogue({itemWithoutBundle(9, "Notes", "", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1", "--json"}).out, "{\n  \"count\" : 1,\n  \"ok\" : true\n}\n");
    const std::string credentials = home.file("Library/Application Support/Varn/credentials.env");
    const auto before = PlatformKit::readFile(credentials);
    // Without this, a missing file would make both later comparisons pass, as two empty optionals
    // are equal.
    ASSERT_TRUE(before);

    vaultRefuses();
    // A card other than the saved one, so that anything written too early would show as a change
    // in the credentials file.
    ToolRun result = run({"account", "sign-in", "--card", "other-card"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    EXPECT_EQ(PlatformKit::readFile(credentials), before);

    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 503, .body = "busy"});
    result = run({"account", "sign-in", "--card", "c1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(PlatformKit::readFile(credentials), before);
    // The session of the first sign-in is still the one in force after both failures.
    EXPECT_TRUE(run({"account"}).out.starts_with("account: signed-in  host=127.0.0.1\n"));
}

TEST_F(MainRoadTest, CardValueIsTakenWhateverItLooksLike)
{
    serveCatalogue({itemWithoutBundle(9, "Notes", "", "web-app")});
    // "--json" is the card here, not the option: the answer is text.
    expectCases({{{"account", "sign-in", "--card", "--json"}, "ok sign-in products=1\n", "", 0}});
    const std::string log = PlatformKit::readFile(home.file("vault.log")).value_or("");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1ffetch"
    // would read the f of "fetch" as part of the number. The next check needs no split, since a
    // hyphen is no hex digit.
    EXPECT_NE(log.find("credential\x1f" "fetch"), std::string::npos) << log;
    EXPECT_NE(log.find("\x1f--json"), std::string::npos) << log;
    // The odd card id must also reach the saved credentials, not just the call to the vault.
    EXPECT_NE(PlatformKit::readFile(home.file("Library/Application Support/Varn/credentials.env")).value_or("").find("--json"),
              std::string::npos);
}

TEST_F(MainRoadTest, AnUninstallWhoseRecordCannotBeWrittenChangesNothing)
{
    serveCatalogue({serveProduct(7, "Tool", {{"Tool.app/Contents/Info.plist", toolPlist},
                                             {"Tool.app/Contents/MacOS/tool", "#!/bin/sh\n", true}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);
    const std::string store = home.file("Library/Application Support/Varn/installations.json");
    // Tree and record are both taken before the lock, as the state the failed uninstall has to
    // return to.
    const std::string tree = TestSupport::treeSnapshot(installFolder());
    const std::optional<std::string> record = PlatformKit::readFile(store);

    {
        // The block limits how long the record file stays locked; the uninstall after it needs to
        // write that same file.
        const TestSupport::ImmutableItem locked(store);
        if (!locked.isSet()) {
            GTEST_SKIP() << "the file system cannot make a file immutable";
        }
        const ToolRun result = run({"software", "uninstall", "7"});
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_EQ(TestSupport::treeSnapshot(installFolder()), tree) << "the product is back in its folder";
        EXPECT_EQ(PlatformKit::readFile(store), record);
    }

    // The same command now succeeds, so the failed attempt left nothing in its way. The empty
    // folder also rules out leftovers beside the product.
    const ToolRun result = run({"software", "uninstall", "7"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(installFolder()));
}
