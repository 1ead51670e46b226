// The software and account families as tables against the real tool and the loopback store.

#include "StoreFixture.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/PropertyList.h"

#include <algorithm>

using namespace DorvaleCLITest;

namespace {

// Runs the tool as a user would and pins what it prints and its exit status: 0 when the command
// worked, 1 when a well-formed command could not be carried out, 64 for misuse, where the usage
// text goes to stdout and one error line to stderr. A test that signs in first scripts the store's
// catalogue, then signs in, then runs its commands. Later steps lean on earlier ones, as the
// sign-in, installs and preferences carry over from one run to the next within a test. The
// constants below are the shared pieces of the expected tables, so a change to the table's layout
// is made here.
const std::string tableHeader = "  id    status            rt        bundle    name\n";
const std::string alphaRows = "  1     notInstalled      Apps      zip       Alpha\n        About Alpha\n        env: mac\n";
// The id, status, rt and bundle cells are padded to 4, 16, 8 and 8 characters, with two spaces
// after each. "Agent Skills" has 12 characters, more than its 8, so it is not cut: the two spaces
// follow it and the rest of this row sits four places to the right of the header. The empty
// summary served for this product appears as "(no summary)".
const std::string skillRows = "  22    notInstalled      Agent Skills  zip       Beta Skill\n        (no summary)\n"
                              "        env: agent-skill · mac\n";
const std::string gammaRows = "  333   notInstalled      Web Apps  none      Gamma\n        Web\n        env: web-app\n";
// These notes belong to the consumer shelf alone: they stand between its count line and the table
// header, and the --dev and --all listings are expected without them.
const std::string shelfNotes = "  Only products for the consumer shelf are shown. --all shows every product, --dev adds developer ones.\n"
                               "  Install: dorvale software install <productId>\n";

class SoftwareTest : public StoreToolTest {
protected:
    // ASSERT_EQ leaves just this helper when it fails; the calling test runs on, so a failed
    // sign-in is usually followed by failures in the commands after it.
    void signIn()
    {
        ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    }

    // One product for each way a listing can treat it: Alpha is on the consumer shelf, Beta Skill
    // has a bundle but appears only with --dev or --all, and Gamma has no bundle, so it is not
    // installable. Beta Skill's digest and size match no real archive, which does no harm while
    // the tests using this catalogue list it and never install it.
    void serveThree()
    {
        serveCatalogue({
            serveProduct(1, "Alpha", {{"a.txt", "a"}}),
            R"({"product":{"id":22,"name":"Beta Skill","summary":"","platforms":["mac"],"runtime":"agent-skill"},
                "bundle":{"available":true,"sha256":"00","size":1}})",
            itemWithoutBundle(333, "Gamma", "Web", "web-app"),
        });
    }
};

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection. A row without productId makes at() throw, which fails the test.
std::vector<std::int64_t> ids(const std::string& json)
{
    std::vector<std::int64_t> result;
    for (const auto& row : PlatformKit::parseJson(json)) {
        result.push_back(row.at("productId").get<std::int64_t>());
    }
    return result;
}

}  // namespace

TEST_F(SoftwareTest, ListFiltersHeadersAndTable)
{
    serveThree();
    signIn();
    const std::string shelfHeader = "software list=1 (installable · consumer shelf · zip 2/3 · consumer 1)\n";
    // Each row holds the arguments, stdout, stderr and exit status. In the count line, "zip 2/3"
    // says that two of the three served products have a bundle, and "consumer 1" that one of those
    // is on the shelf; both stay the same under --dev, where list rises from 1 to 2. With --json
    // ahead of "list" the text table is expected, and "listable" stays on the consumer shelf even
    // with --all.
    expectCases({
        {{"software"}, shelfHeader + shelfNotes + tableHeader + alphaRows, "", 0},
        {{"software", "--json", "list"}, shelfHeader + shelfNotes + tableHeader + alphaRows, "", 0},
        {{"software", "listable", "--all"}, shelfHeader + shelfNotes + tableHeader + alphaRows, "", 0},
        {{"software", "list", "--dev"},
         "software list=2 (installable · developer products included · zip 2/3 · consumer 1)\n" + tableHeader +
             alphaRows + skillRows,
         "", 0},
        {{"software", "list", "--all"},
         "software products=3 bundleAvailable=2 updates=0\n  Installable products only: dorvale software list\n" +
             tableHeader + alphaRows + skillRows + gammaRows,
         "", 0},
        {{"software", "list", "--dry-run"}, usageOutput(), "error: unknown option(s): --dry-run\n", 64},
        {{"software", "lst"}, usageOutput(), "error: unknown software subcommand\n", 64},
    });
    struct JsonCase {
        std::vector<std::string> arguments;
        std::vector<std::int64_t> ids;
    };
    // JSON from "software" and "software list" holds the whole catalogue, Gamma included, with or
    // without --dev. Only "listable" filters it: product 1 alone by default, 1 and 22 with --dev.
    for (const JsonCase& c : std::vector<JsonCase>{{{"software", "--json"}, {1, 22, 333}},
                                                   {{"software", "list", "--json", "--dev"}, {1, 22, 333}},
                                                   {{"software", "listable", "--json"}, {1}},
                                                   {{"software", "listable", "--json", "--dev"}, {1, 22}}}) {
        SCOPED_TRACE(joined(c.arguments));
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ids(result.out), c.ids);
    }
}

TEST_F(SoftwareTest, EmptyShelfSaysSoAndNothingIsListedSignedOut)
{
    serveCatalogue({itemWithoutBundle(333, "Gamma", "Web", "web-app")});
    ToolRun result = run({"software"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    // The signed-out run has to stop before it asks for the library. This is checked before
    // signing in, so that no request of a later run can be counted.
    EXPECT_TRUE(server.requests("/api/library").empty());

    signIn();
    // An empty shelf is still a success with its count line, notes and header. "zip 0/1" counts
    // Gamma as a product without a bundle, and the last line points to the listing that would show
    // it.
    EXPECT_EQ(run({"software"}).out, "software list=0 (installable · consumer shelf · zip 0/1 · consumer 0)\n" +
                                         shelfNotes + tableHeader +
                                         "\nNo installable products. Full list: dorvale software list --all\n");
}

TEST_F(SoftwareTest, TableIsPaddedByCharacters)
{
    serveThree();
    signIn();
    // The language is set after the sign-in, so just the listing below runs in Korean. Its runtime
    // label takes five spaces of padding and two between columns, seven in all; padding by bytes
    // would leave 1 + 2 = 3 and pull the later columns to the left.
    PlatformKit::writePropertyList(home.file("Library/Preferences/net.kelvane.dorvale.plist"), {{"app.language", "ko"}});
    const std::string out = run({"software", "list", "--all"}).out;
    // "웹 앱" is three characters (seven bytes) and is padded to eight characters.
    EXPECT_NE(out.find("  333   notInstalled      웹 앱       none      Gamma\n"), std::string::npos) << out;
}

TEST_F(SoftwareTest, ShowPrintsTheDetailAndItsJSON)
{
    // The two texts sit on either side of the preview limit of 240 characters: the guide has
    // exactly 240 and must come back whole, while the usage text has 300, or 900 bytes in UTF-8,
    // and must be cut.
    const std::string guide(240, 'g');
    std::string usageText;
    for (int i = 0; i < 300; ++i) {
        usageText += "가";
    }
    serveCatalogue({R"({"product":{"id":5,"name":"Five","summary":"","install_assets":[
        {"platform":"macOS","label":"Mac","path":"guide-mac.md"}]}})"});
    server.reply("GET", "/api/products/5/content-assets/guide-mac.md", TestSupport::ScriptedReply{.body = guide});
    server.reply("GET", "/api/products/5/detail",
                 TestSupport::ScriptedReply{.body = R"({"detail_html":"<p>Hi/</p>","usage_path":"usage.md",
                     "architecture_path":"arch.md","hero_path":"hero.png",
                     "gallery":[{"path":"g1.png","caption":"first"},{"path":"g2.png"}]})"});
    server.reply("GET", "/api/products/5/content-assets/usage.md", TestSupport::ScriptedReply{.body = usageText});
    server.reply("GET", "/api/products/5/content-assets/arch.md", TestSupport::ScriptedReply{.body = "layers"});
    server.reply("GET", "/api/products/5/content-assets/hero.png", TestSupport::ScriptedReply{.body = "HERO"});
    // One gallery image fails on purpose: the product must still be shown, with this image marked
    // "fail" and left out of the loaded count.
    server.reply("GET", "/api/products/5/content-assets/g1.png", TestSupport::ScriptedReply{.status = 500});
    server.reply("GET", "/api/products/5/content-assets/g2.png", TestSupport::ScriptedReply{.body = "G2"});
    signIn();

    // An id with a plus sign is taken as the number. The text form prints both guides in full,
    // unlike the previews in the JSON below, and g2.png, which has no caption, leaves a space at
    // the end of its line.
    ToolRun result = run({"software", "show", "+5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "5 Five\n"
                          "  status: notInstalled\n"
                          "  summary: (none)\n"
                          "  requirements: (none)\n"
                          "  hero image: 4 bytes\n"
                          "  gallery: 2 (loaded 1)\n"
                          "    - g1.png fail first\n"
                          "    - g2.png 2b \n"
                          "  detail HTML: 10 chars\n"
                          "  install guide: 240 chars\n"
                          "  usage: 300 chars\n"
                          "  architecture: 6 chars\n"
                          "  install prompt: None\n"
                          "--- install ---\n" +
                              guide + "\n--- usage ---\n" + usageText + "\n");

    result = run({"software", "detail", "5", "--json"});
    EXPECT_EQ(result.status, 0);
    const nlohmann::json json = PlatformKit::parseJson(result.out);
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted, so this compares which keys are present and not the
    // order in which the tool printed them.
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"hasArchitecture", "hasHero", "hasInstallGuide", "hasInstallPrompt",
                                              "hasUsage", "installGuidePreview", "name", "platforms", "productId",
                                              "status", "summary", "usagePreview"}))
        << "absent keys are left out";
    EXPECT_EQ(json.at("installGuidePreview"), guide);
    // Each "가" takes three bytes, so 240 characters are 720 bytes. A cut at 240 bytes would leave
    // only 80 characters.
    EXPECT_EQ(json.at("usagePreview").get<std::string>(), usageText.substr(0, 240 * 3)) << "240 characters, not bytes";
    EXPECT_EQ(json.at("hasInstallPrompt"), false);
    EXPECT_EQ(json.at("hasHero"), true);

    expectCases({
        {{"software", "show"}, usageOutput(), "error: software show requires <productId>\n", 64},
        {{"software", "detail", "abc"}, usageOutput(), "error: software show requires <productId>\n", 64},
        {{"software", "show", "5", "--all"}, usageOutput(), "error: unknown option(s): --all\n", 64},
    });
    // A well-formed id that the catalogue lacks is a failed command and not misuse: status 1, no
    // usage text and nothing on stdout.
    result = run({"software", "show", "99"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
}

TEST_F(SoftwareTest, LifecycleLinesAndFailures)
{
    const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>run</string></dict></plist>
)";
    // The third value marks the file as executable, which opening the application at the end
    // depends on.
    serveCatalogue({serveProduct(7, "Tool", {{"Tool.app/Contents/Info.plist", plist},
                                             {"Tool.app/Contents/MacOS/run", "#!/bin/sh\nexit 0\n", true}})});
    signIn();
    // The install of 7 is what the open at the end of the test relies on. Install accepts --json
    // yet still answers with its plain line, and an empty id or "x1" counts as no id at all.
    expectCases({
        {{"software", "install"}, usageOutput(), "error: software install requires <productId>\n", 64},
        {{"software", "uninstall"}, usageOutput(), "error: software uninstall requires <productId>\n", 64},
        {{"software", "update", ""}, usageOutput(), "error: software update requires <productId>\n", 64},
        {{"software", "open", "x1"}, usageOutput(), "error: software open requires <productId>\n", 64},
        {{"software", "install", "7", "--all"}, usageOutput(), "error: unknown option(s): --all\n", 64},
        {{"software", "install", "+7", "--json"}, "ok install 7\n", "", 0},
        {{"software", "update", "7"}, "ok update 7\n", "", 0},
    });
    // Product 99 is not in the catalogue and product 8 was never installed; both are failures with
    // status 1, not misuse.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"software", "install", "99"}, {"software", "open", "8"}}) {
        SCOPED_TRACE(joined(arguments));
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    }

    // Opening needs only the local record: signed out and with the store gone, it still works.
    ASSERT_EQ(run({"account", "sign-out"}).status, 0);
    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 503});
    const ToolRun opened = run({"software", "open", "7"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_TRUE(opened.out.starts_with("ok open 7 (Apps · app)\n  path: " + installFolder() + "/7-tool/Tool.app\n"))
        << opened.out;
}

TEST_F(SoftwareTest, AccountUsageErrors)
{
    // A --card without a value is reported ahead of an unknown option, as the --bogus row shows.
    // An empty value gets another message, the one for a sign-in without a card. --json is known
    // to "account" but refused by "sign-out".
    expectCases({
        {{"account", "sign-in"}, usageOutput(), "error: account sign-in requires --card <vault-credential-id>\n", 64},
        {{"account", "sign-in", "--card", ""}, usageOutput(), "error: account sign-in requires --card <vault-credential-id>\n", 64},
        {{"account", "--json", "sign-in", "--card"}, usageOutput(), "error: --card requires a value\n", 64},
        {{"account", "sign-in", "--bogus", "--card"}, usageOutput(), "error: --card requires a value\n", 64},
        {{"account", "sign-in", "--card", "c1", "-x"}, usageOutput(), "error: unknown option(s): -x\n", 64},
        {{"account", "sign-out", "--json"}, usageOutput(), "error: unknown option(s): --json\n", 64},
        {{"account", "bogus"}, usageOutput(), "error: unknown account subcommand (status|sign-in|sign-out)\n", 64},
        {{"account", "--all"}, usageOutput(), "error: unknown option(s): --all\n", 64},
    });
    // One row above names a usable card beside an unknown option. The session still being
    // signedOut shows that the refusal came before any sign-in.
    EXPECT_TRUE(server.requests("/api/library").empty());
    const ToolRun json = run({"account", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(PlatformKit::parseJson(json.out).at("session"), "signedOut");
}

TEST_F(SoftwareTest, OpenWithoutADesktopStillGuidesButAnAppThatCannotStartFails)
{
    // No desktop: the opener fails, as in a terminal session.
    TestSupport::writeTestFile(home.file("fakebin/xdg-open"), "#!/bin/sh\nexit 4\n", 0755);
    // The fake opener's folder comes first, so a lookup through PATH finds it before any xdg-open
    // of the system.
    env["PATH"] = home.file("fakebin") + ":/usr/bin:/bin";
    const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>run</string></dict></plist>
)";
    serveCatalogue({
        serveProduct(22, "Beta Skill", {{"SKILL.md", "# Beta\n"}}, "agent-skill"),
        // The executable lacks its execute bit: the application cannot be started.
        serveProduct(7, "Tool", {{"Tool.app/Contents/Info.plist", plist}, {"Tool.app/Contents/MacOS/run", "#!/bin/sh\n"}}),
    });
    signIn();
    // Both installs must succeed, the one without the execute bit too: that fault is to show up
    // when the application is opened.
    ASSERT_EQ(run({"software", "install", "22"}).status, 0);
    ASSERT_EQ(run({"software", "install", "7"}).status, 0);

    const std::string skill = installFolder() + "/22-beta-skill";
    // A skill is a folder for the user to link elsewhere, so its path and next steps are useful
    // even when no window opens. The failed opener therefore costs one warning line and the status
    // stays 0.
    const ToolRun opened = run({"software", "open", "22"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, "ok open 22 (Agent Skills · folder)\n"
                          "  path: " + skill + "\n"
                          "  next: Skill installed at " + skill + ".\n"
                          "  next: SKILL.md 를 확인한 뒤 Claude Code / Codex skills 경로에 이 폴더(또는 skills/ 하위)를 연결하세요.\n"
                          "  next: 예: 폴더를 에이전트 skills 디렉터리에 복사·심링크 후 세션을 다시 엽니다.\n");
    EXPECT_TRUE(opened.err.starts_with("warning: Could not open " + skill + ": ")) << opened.err;
    EXPECT_EQ(std::count(opened.err.begin(), opened.err.end(), '\n'), 1) << opened.err;

    // Here starting the application is the whole point, so the failure is an error with status 1.
    // The path is still printed, but without the "ok open" line.
    const ToolRun app = run({"software", "open", "7"});
    EXPECT_EQ(app.status, 1);
    EXPECT_EQ(app.out, "  path: " + installFolder() + "/7-tool/Tool.app\n");
    EXPECT_TRUE(app.err.starts_with("error: Could not open " + installFolder() + "/7-tool/Tool.app: ")) << app.err;
}
