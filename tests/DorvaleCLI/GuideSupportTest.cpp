// guide, support and capabilities against the built tool.

#include "ToolProcess.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/PropertyList.h"

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace DorvaleCLITest;

namespace {

// The tests learn what the tool filed by listing the feedback folder after a run and comparing its
// size or names with what they expect.
class GuideSupportTest : public ToolTest {
protected:
    // A folder that does not exist sets `error` and gives an empty list, so "nothing was filed"
    // and "the folder was never made" look the same to a caller. The names come in no fixed order.
    [[nodiscard]] std::vector<std::string> feedbackFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(home.file(".kavrel/feedback"), error), end; !error && entry != end;
             entry.increment(error)) {
            names.push_back(entry->path().filename().string());
        }
        return names;
    }
};

}  // namespace

TEST_F(GuideSupportTest, SupportUsageErrors)
{
    // A row holds the arguments, the expected standard output, the expected error text and the
    // exit status. The product id "1x" is refused as a whole, not read as 1, so with no slug
    // beside it that row ends like the one that gives neither.
    expectCases({
        {{"support"}, usageOutput(), "error: support submit --text …\n", 64},
        {{"support", "file"}, usageOutput(),
         "error: support submit --slug S --text T | --product-id N --name N --text T [--consult]\n", 64},
        {{"support", "submit", "--slug"}, usageOutput(), "error: --slug 값\n", 64},
        {{"support", "submit", "--text", "t", "word"}, usageOutput(), "error: unknown option word\n", 64},
        {{"support", "submit", "--text", "hi"}, usageOutput(), "error: --slug 또는 --product-id 필요\n", 64},
        {{"support", "submit", "--slug", "x", "--text", ""}, usageOutput(), "error: support submit --text …\n", 64},
        {{"inquiry", "ask"}, usageOutput(), "error: support submit --text …\n", 64},
        {{"support", "submit", "--product-id", "1x", "--text", "t"}, usageOutput(), "error: --slug 또는 --product-id 필요\n", 64},
        // Help anywhere answers before the handler, which would otherwise file this.
        {{"support", "submit", "--slug", "x", "--text", "y", "--help"}, usageOutput(), "", 0},
    });
    // Checked once after all the rows: neither the refused runs nor the complete request with
    // --help may leave a record.
    EXPECT_TRUE(feedbackFiles().empty());
}

TEST_F(GuideSupportTest, SupportFilesTheSlugOrTheProductForm)
{
    struct Case {
        std::vector<std::string> arguments;
        // The slug the tool should print, which is not always the one passed.
        std::string slug;
    };
    // A numeric product id wins over --slug, and the slug is then the name in slug form plus the
    // id: "Tool Kit" and 12 give tool-kit-12. Without a name, product-12 stands in for it, hence
    // product-12-12. The id "abc" is no number, so the slug x is used.
    const std::vector<Case> cases = {
        {{"inquiry", "ask", "--slug", "x", "--text", "y"}, "x"},
        {{"support", "submit", "--slug", "x", "--product-id", "12", "--text", "t"}, "product-12-12"},
        {{"support", "submit", "--product-id", "abc", "--slug", "x", "--text", "t"}, "x"},
        {{"support", "submit", "--product-id", "12", "--name", "Tool Kit", "--text", "t"}, "tool-kit-12"},
    };
    std::size_t filed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with("ok feedback ")) << result.out;
        // The feedback id in the middle is not known beforehand, so the line is compared by its
        // start and its end.
        EXPECT_TRUE(result.out.ends_with(" slug=" + c.slug + "\n  inbox: helvik inbox\n")) << result.out;
        // Counts one more file after each case, 1 to 4, so a record that overwrote an earlier one
        // would fail here.
        EXPECT_EQ(feedbackFiles().size(), ++filed);
    }
    const ToolRun json = run({"support", "submit", "--slug", "x", "--text", "y", "--json"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json record = PlatformKit::parseJson(json.out);
    EXPECT_EQ(record.at("slug"), "x");
    EXPECT_EQ(record.at("supportDeskOpened"), false);
    // Without --consult the key is left out altogether, not written as null.
    EXPECT_FALSE(record.contains("consultRoomID"));
    // Ties the printed id to the disk: the record's file is named by the id plus ".json".
    EXPECT_TRUE(PlatformKit::fileExists(home.file(".kavrel/feedback/" + record.at("feedbackID").get<std::string>() + ".json")));

    // An empty text is a usage error with status 64, as the usage test shows; a text of blanks
    // gets past that check and fails later, with status 1 and no usage text.
    const ToolRun blank = run({"support", "submit", "--slug", "x", "--text", "  \n "});
    EXPECT_EQ(blank.status, 1);
    EXPECT_EQ(blank.out, "");
    EXPECT_TRUE(blank.err.starts_with("error: ")) << blank.err;
    // `filed` is still 4 and the --json run added the fifth file, so 4 + 1 means that this run
    // added none.
    EXPECT_EQ(feedbackFiles().size(), filed + 1) << "a text of blanks writes nothing";
}

// The feedback folder another user owns (open to all, or sticky), or one of ours that a
// group or others share, is another user's to read and swap: the record is not written
// there and the command says why with exit 1, never "ok". A folder of the user's own
// private making keeps taking records.
TEST_F(GuideSupportTest, ARecordGoesOnlyIntoAFeedbackFolderOfTheUsersOwn)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can give a folder to another user, or to group 4243 that no one else is in";
    }
    const std::string folder = home.file(".kavrel/feedback");
    // "Ours" is owner 0, because the test goes on only as root and the tool runs as the same user.
    // In the row with mode 0777 the group can write as well, yet the expected advice is o-w alone.
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        std::string refusal;  ///< the error line's ending; empty: taken
    } cases[] = {
        {"another user's, open to all", 0777, otherUser, otherUser, ": another user owns it"},
        {"another user's, sticky", 01777, otherUser, otherUser, ": another user owns it"},
        {"another user's, closed", 0700, otherUser, otherUser, ": another user owns it"},
        {"ours, shared with a group", 02775, 0, sharedGroup, ": others can write to it (chmod g-w " + folder + ")"},
        {"ours, open to all", 0777, 0, 0, ": others can write to it (chmod o-w " + folder + ")"},
        {"ours, closed", 0700, 0, 0, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::create_directories(folder);
        // The owner is set before the mode because a change of owner may clear the set-group-ID
        // bit that 02775 needs. chmod then gives the exact bits, which the umask could have cut
        // when the folder was created.
        ASSERT_EQ(::chown(folder.c_str(), testCase.owner, testCase.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), testCase.mode), 0);

        const ToolRun ran = run({"support", "submit", "--slug", "x", "--text", "my question"});
        if (testCase.refusal.empty()) {
            EXPECT_EQ(ran.status, 0) << ran.err;
            EXPECT_TRUE(ran.out.starts_with("ok feedback ")) << ran.out;
            EXPECT_EQ(feedbackFiles().size(), 1u);
        } else {
            EXPECT_EQ(ran.status, 1);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, "error: Refusing " + folder + testCase.refusal + "\n");
            EXPECT_TRUE(feedbackFiles().empty()) << "a record was written into the refused folder";
        }
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The mask 07777 drops the file type and keeps the permission, sticky and set-ID bits. A
        // refused folder must not be repaired, nor an accepted one altered.
        EXPECT_EQ(info.st_mode & 07777, testCase.mode) << "the folder's mode was changed";
        // The next row starts from a new, empty folder, which is why the accepted row can expect
        // exactly one file.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(GuideSupportTest, ConsultRoomLinesComeFromTheSupportTool)
{
    // The support tool, reached through HELVIK_CLI_PATH: it logs its arguments one a line
    // and answers as FAKE_ANSWER and FAKE_STATUS say.
    const std::string tool = home.file("helvik");
    const std::string log = home.file("helvik.log");
    TestSupport::writeTestFile(tool,
                               "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$FAKE_LOG\"; done\n"
                               "printf '%b' \"$FAKE_ANSWER\"\nexit \"$FAKE_STATUS\"\n",
                               0755);
    env["HELVIK_CLI_PATH"] = tool;
    env["FAKE_LOG"] = log;
    env["FAKE_STATUS"] = "0";
    // The doubled backslashes reach the script as \n, and its printf '%b' turns them into line
    // breaks. The first line that begins with the marker counts, and the room ends at the space:
    // R-9, not "R-9 for 2 bots" and not R-10.
    env["FAKE_ANSWER"] = "creating\\nok consult room=R-9 for 2 bots\\nok consult room=R-10\\n";

    // The record's id: the one file that the run added.
    std::vector<std::string> before = feedbackFiles();
    // Call this once after each run. It moves `before` on to the present listing, so a second call
    // would find nothing added and fail the size check.
    const auto filed = [&](const ToolRun& result) {
        std::vector<std::string> now = feedbackFiles();
        std::string added;
        for (const std::string& name : now) {
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                added = name.substr(0, name.size() - std::string(".json").size());
            }
        }
        EXPECT_EQ(now.size(), before.size() + 1) << result.out << result.err;
        before = now;
        return added;
    };
    // Reading also deletes the log, since the script appends to it and the next check must see its
    // own run alone. No log at all, when the tool was not started, gives an empty text.
    const auto logged = [&] {
        std::optional<std::string> text = PlatformKit::readFile(log);
        std::filesystem::remove(log);
        return text.value_or("");
    };

    // The blanks around the slug are trimmed and the inner one stays, so "x y" appears in the
    // output, the title and the product.
    ToolRun result = run({"support", "submit", "--slug", " x y ", "--text", "t", "--consult"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok feedback " + filed(result) +
                              " slug=x y\n  consult room=R-9\n  Consult room R-9 is open in Helvik.\n"
                              "  inbox: helvik inbox\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(logged(), "consult\nopen\n--title\nInquiry: x y\n--product\nx y\n--bots\nclaude,codex\n");

    result = run({"support", "submit", "--product-id", "12", "--name", "Tool Kit", "--text", "t", "--consult", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    // With --json the room shows up as consultRoomID and the consult lines are gone.
    // supportDeskOpened stays false even though a room was opened.
    EXPECT_EQ(result.out, "{\n  \"consultRoomID\" : \"R-9\",\n  \"feedbackID\" : \"" + filed(result) +
                              "\",\n  \"slug\" : \"tool-kit-12\",\n  \"supportDeskOpened\" : false\n}\n");
    // In the product form the title carries the name as typed, while --product carries the slug
    // made from it.
    EXPECT_EQ(logged(), "consult\nopen\n--title\nInquiry: Tool Kit\n--product\ntool-kit-12\n--bots\nclaude,codex\n");

    // No room: the tool fails, or answers without the marker at the start of a line, or is
    // not asked at all. The record is filed all the same, and no consult line is printed.
    struct Case {
        const char* what;
        std::string answer;
        std::string status;
        bool consult;
        // Whether the support tool should have been run at all, as its log tells.
        bool started;
    };
    // The failing tool prints a good marker and exits with 3, so the output alone is not enough to
    // claim a room.
    for (const Case& c : std::vector<Case>{
             {"failing tool", "ok consult room=R-9\\n", "3", true, true},
             {"marker inside a line", "note: ok consult room=R-9\\n", "0", true, true},
             {"no --consult", "ok consult room=R-9\\n", "0", false, false},
         }) {
        SCOPED_TRACE(c.what);
        env["FAKE_ANSWER"] = c.answer;
        env["FAKE_STATUS"] = c.status;
        std::vector<std::string> arguments = {"support", "submit", "--slug", "x", "--text", "t"};
        if (c.consult) {
            arguments.push_back("--consult");
        }
        result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "ok feedback " + filed(result) + " slug=x\n  inbox: helvik inbox\n");
        EXPECT_EQ(!logged().empty(), c.started);
    }

    // A variable that names nothing runnable leaves the fixed place, where no tool is.
    env["HELVIK_CLI_PATH"] = home.file("missing-helvik");
    // A usable answer and status are set again, so that a consult line would appear if the script
    // were run after all.
    env["FAKE_ANSWER"] = "ok consult room=R-9\\n";
    env["FAKE_STATUS"] = "0";
    result = run({"support", "submit", "--slug", "x", "--text", "t", "--consult"});
    EXPECT_EQ(result.out, "ok feedback " + filed(result) + " slug=x\n  inbox: helvik inbox\n");
    EXPECT_EQ(logged(), "");
}

TEST_F(GuideSupportTest, GuideIsTheSameUnderBothWordsAndSwitches)
{
    const ToolRun guide = run({"guide"});
    EXPECT_EQ(guide.status, 0);
    EXPECT_TRUE(guide.out.ends_with("\n\n"));
    // A lower bound shows that there is a real text without fixing its wording.
    EXPECT_GT(guide.out.size(), 200u);
    EXPECT_EQ(run({"onboarding"}).out, guide.out);
    env["VARN_DEV"] = "1";
    EXPECT_EQ(run({"guide"}).out, guide.out);

    const ToolRun json = run({"onboarding", "--json"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json steps = PlatformKit::parseJson(json.out);
    // An ASSERT, because steps[0] is read below.
    ASSERT_EQ(steps.size(), 7u);
    std::vector<std::string> keys;
    // The JSON object hands out its keys in sorted order, so this checks which keys there are, not
    // the order in which they were printed.
    for (const auto& [key, value] : steps[0].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"actions", "doneWhen", "id", "summary", "title"}));
    // VARN_DEV is still set here, so the usage text that comes with the error has the developer
    // section at its end, although the guide itself did not change.
    expectCases({{{"guide", "--all"}, usageText() + developerSection(), "error: unknown option(s): --all\n", 64}});
}

TEST_F(GuideSupportTest, CapabilitiesIsOneCompactEnvelopeLine)
{
    const ToolRun result = run({"capabilities"});
    EXPECT_EQ(result.status, 0);
    // The start and the line count are checked on the raw text, because parsing would hide spaces
    // and line breaks.
    EXPECT_TRUE(result.out.starts_with("{\"ok\":true,\"result\":{")) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    const nlohmann::json manifest = PlatformKit::parseJson(result.out).at("result");
    EXPECT_EQ(manifest.at("name"), "dorvale");
    EXPECT_EQ(manifest.at("version"), "hub-ia-v1");
    EXPECT_EQ(manifest.at("cli"), "/opt/homebrew/bin/dorvale");
    EXPECT_EQ(manifest.at("commands").size(), 16u);
    // Index 8 is the ninth of the 16 commands. The whole object is compared, so an extra field
    // would fail too.
    EXPECT_EQ(manifest.at("commands")[8], (nlohmann::json{{"name", "apps"}, {"summary", "fleet 별칭 (VARN_DEV=1)"}, {"json", true}}));
    ASSERT_EQ(manifest.at("state").size(), 4u);
    EXPECT_EQ(manifest.at("state")[0].at("path"), "~/Library/Application Support/net.kelvane.dorvale/app.sqlite");
    EXPECT_EQ(manifest.at("health").at("command"), "/opt/homebrew/bin/dorvale status --json");
    EXPECT_FALSE(manifest.at("depends").empty());
    // Parsing removes the escapes, so the raw output is searched for \/ in place of each slash.
    EXPECT_NE(result.out.find("\\/opt\\/homebrew\\/bin\\/dorvale"), std::string::npos) << "slashes escaped";

    env["VARN_DEV"] = "1";
    EXPECT_EQ(run({"capabilities"}).out, result.out);
    // Taken out again because the usage text in the next check depends on it.
    env.erase("VARN_DEV");
    expectCases({{{"capabilities", "--json"}, usageOutput(), "error: unknown option(s): --json\n", 64}});
}

TEST_F(GuideSupportTest, CapabilitiesDeclaresAStateRootOnlyWhenTheIdentityDoes)
{
    // Copies of the built tool in bundles and source trees of their own: the identity is the
    // one around the path the tool was started by, links resolved.
    // The tool hands its commands to the program beside it, which comes along.
    const auto place = [](const std::string& path) {
        const std::filesystem::path built(DORVALE_CLI_PATH);
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder);
        for (const std::string name : {"dorvale", "dorvale-commands"}) {
            std::error_code error;
            std::filesystem::create_hard_link(built.parent_path() / name, folder / name, error);
            if (error) {
                std::filesystem::copy_file(built.parent_path() / name, folder / name);
            }
        }
        return path;
    };
    // Sets `executable`, the program that later runs start, and leaves it set.
    const auto manifest = [this](const std::string& path) {
        executable = path;
        const ToolRun result = run({"capabilities"});
        EXPECT_EQ(result.status, 0) << result.err;
        return PlatformKit::parseJson(result.out).at("result");
    };
    const std::string declared = place(home.file("Declared.app/Contents/Helpers/dorvale"));
    PlatformKit::writePropertyList(home.file("Declared.app/Contents/Info.plist"),
                                   {{"QuorvelStateRootEnv", "DORVALE_STATE_ROOT"}, {"QuorvelPurpose", "buyer hub"}});
    const std::string silent = place(home.file("Silent.app/Contents/Helpers/dorvale"));
    PlatformKit::writePropertyList(home.file("Silent.app/Contents/Info.plist"), {{"QuorvelPurpose", "buyer hub"}});
    const std::string tree = place(home.file("tree/build/bin/dorvale"));
    TestSupport::writeTestFile(home.file("tree/Packaging/package-identity.json"),
                               R"({"cli_product": "dorvale", "state_root_env": "TREE_STATE_ROOT"})");
    const std::string link = home.file("links/dorvale");
    std::filesystem::create_directories(home.file("links"));
    // The links folder has no identity of its own, so the declared one can be found only through
    // the link's target.
    std::filesystem::create_symlink(declared, link);

    const struct {
        const char* what;
        std::string path;
        // Empty means that the manifest must have no stateRoot key at all.
        std::optional<std::string> stateRootEnv;
        std::string purpose;
    } cases[] = {
        {"bundle that declares one", declared, "DORVALE_STATE_ROOT", "buyer hub"},
        {"bundle that declares none", silent, std::nullopt, "buyer hub"},
        {"source tree's identity file", tree, "TREE_STATE_ROOT", ""},
        {"link to the declaring bundle", link, "DORVALE_STATE_ROOT", "buyer hub"},
        {"the built tool", DORVALE_CLI_PATH, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json result = manifest(c.path);
        if (c.stateRootEnv) {
            // The null default turns a missing key into a failed comparison instead of an
            // exception.
            EXPECT_EQ(result.value("stateRoot", nlohmann::json()), (nlohmann::json{{"env", *c.stateRootEnv}}));
        } else {
            EXPECT_FALSE(result.contains("stateRoot")) << result.dump();
        }
        EXPECT_EQ(result.at("purpose"), c.purpose);
    }
}
