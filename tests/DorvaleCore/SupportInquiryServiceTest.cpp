/*
 * Drives support inquiries from input checking through storing the feedback to the optional
 * follow-ups: a consult room from a command-line tool or a plug-in, and opening the support desk
 * application. The fixture puts a logging fake tool, a fake workspace and temporary folders in
 * place of the real ones, so a test can count stored records, tool starts and opened applications.
 * The rule running through the tests is that blank input leaves no trace, while a follow-up that
 * fails later leaves the stored record in place. The fake tool is steered by environment
 * variables, which have to be set before the submit call.
 */
#include "DorvaleCore/SupportInquiryService.h"

#include "DorvaleCore/FeedbackStoreError.h"
#include "DorvaleCore/SupportInquiryError.h"

#include "ServiceFixture.h"
#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include "PluginKit/PluginError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;

/// Answers "consult.open" with a room and records the arguments it was given.
class ConsultPlugin final : public PluginKit::AppPlugin {
public:
    [[nodiscard]] std::string id() const override { return "helvik"; }
    [[nodiscard]] std::string name() const override { return "Helvik"; }
    [[nodiscard]] std::string version() const override { return "1"; }
    [[nodiscard]] std::vector<std::string> actions() const override { return {"consult.open"}; }
    PluginKit::PluginValueMap execute(const std::string&, const std::vector<std::string>& argv) override
    {
        // Keeps the arguments of the latest call for the test to inspect; the action name is
        // ignored because just one action is offered.
        received = argv;
        return {{"roomId", "R-77"}};
    }
    std::vector<std::string> received;
};

// Gives each test its own folders, registry and fake workspace. Services are made on demand by
// service(), and since they work on the same folder and workspace, the test can see what any of
// them did.
class SupportInquiryServiceTest : public ::testing::Test {
protected:
    // The members are initialized before this body runs, so logFile already holds its path here.
    SupportInquiryServiceTest() { home.setEnv("FAKE_TOOL_LOG", logFile); }

    /// A service whose support tool is the fake tool (or `toolPath`) and whose application
    /// roots hold only `apps`.
    [[nodiscard]] SupportInquiryService service(std::string toolPath = FAKE_TOOL_PATH)
    {
        // Limiting the application roots to the temporary folder keeps a Helvik application
        // installed on the machine from being found.
        return SupportInquiryService(FeedbackStore(folder), registry, workspace,
                                     SupportInquiryService::Host{std::move(toolPath), {apps}});
    }

    // Returns one line per start of the fake tool, with its arguments separated by the 0x1F
    // character.
    [[nodiscard]] std::vector<std::string> runs() const
    {
        const auto log = PlatformKit::readFile(logFile);
        std::vector<std::string> lines;
        // No log file means that the tool was never started, which is an ordinary result and not
        // an error.
        if (!log) {
            return lines;
        }
        std::size_t start = 0;
        // Cuts at each line feed; text after the last line feed is dropped, so "a\nb" would give
        // just "a".
        for (std::size_t end; (end = log->find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(log->substr(start, end - start));
        }
        return lines;
    }

    // Counts the folder's entries, relying on one entry per record. A folder that does not exist
    // yet counts as zero.
    [[nodiscard]] std::size_t recordCount() const
    {
        return PlatformKit::directoryEntries(folder).value_or(std::vector<std::string>{}).size();
    }

    // Writes two applications as bare property lists. The second one has another identifier, so a
    // test can tell that the right application is picked and not simply one that is there.
    void installHelvik() const
    {
        PlatformKit::writePropertyList(apps + "/Helvik.app/Contents/Info.plist",
                                       {{"CFBundleIdentifier", "net.kelvane.helvik"}, {"CFBundleExecutable", "Helvik"}});
        PlatformKit::writePropertyList(apps + "/Other.app/Contents/Info.plist", {{"CFBundleIdentifier", "net.kelvane.other"}});
    }

    // Must stay the first member: the paths below are built from it during initialization, and it
    // is destroyed after them.
    TestSupport::TempHome home;
    std::string folder = home.file(".kavrel/feedback");
    std::string apps = home.file("Applications");
    std::string logFile = home.file("helvik.log");
    PluginKit::PluginRegistry registry;
    DorvaleCoreTest::FakeWorkspace workspace;
};

TEST(SupportInquirySlugTest, ProductSlugRule)
{
    struct Case {
        std::int64_t id;
        const char* name;
        const char* slug;
    };
    // Letters are lower-cased, each space becomes a hyphen, and other characters such as tabs and
    // punctuation vanish. Two spaces therefore give two hyphens, while a tab gives none. Hyphens
    // and underscores at the edges disappear, letters outside ASCII stay, and a name with nothing
    // left becomes "product". The id is appended last with its sign, so -1 yields "x--1".
    for (const Case& c : std::vector<Case>{
             {42, "My App 2", "my-app-2-42"},
             {42, "Pro  Suite", "pro--suite-42"},
             {42, "?!.", "product-42"},
             {42, "", "product-42"},
             {7, "한글 앱", "한글-앱-7"},
             {7, "Déjà Vu", "déjà-vu-7"},
             {3, "Two\tWords", "twowords-3"},
             {3, "-_Edge Name_-", "edge-name-3"},
             {3, " lead", "lead-3"},
             {-1, "x", "x--1"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SupportInquiryService::productSlug(c.id, c.name), c.slug);
    }
}

TEST_F(SupportInquiryServiceTest, BlankInputIsRefusedBeforeAnythingHappens)
{
    const SupportInquiryService inquiries = service();
    struct Case {
        const char* name;
        std::function<void()> call;
        SupportInquiryError::Kind kind;
    };
    // The first case has a blank slug and a blank text and expects emptyText, which fixes the
    // order of the checks: text before slug.
    const std::vector<Case> cases = {
        {"slug form, both blank", [&] { (void)inquiries.submit("", " \n", "dorvale", true); }, SupportInquiryError::Kind::emptyText},
        {"slug form, blank slug", [&] { (void)inquiries.submit(" \t", "help", "dorvale", true); }, SupportInquiryError::Kind::emptySlug},
        {"product form", [&] { (void)inquiries.submit(4, "App", "\n \n", "dorvale", true, true); }, SupportInquiryError::Kind::emptyText},
        {"plug-in form", [&] { (void)inquiries.submitViaPlugin(4, "App", " ", "dorvale"); }, SupportInquiryError::Kind::emptyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call did not throw; without it, accepted input would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const SupportInquiryError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
    // Some of the calls asked for a consult and for the desk, so these checks show that the
    // refusal comes before the record and before both follow-ups.
    EXPECT_EQ(recordCount(), 0U);
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(workspace.opened.empty());
    // A blank source is refused with the store's own error type, so a caller has to handle both
    // types. No record is left in this case either.
    EXPECT_THROW((void)inquiries.submit("slug", "text", "  ", false), FeedbackStoreError);
    EXPECT_EQ(recordCount(), 0U);
}

TEST_F(SupportInquiryServiceTest, SlugFormStoresAndAsksForAConsultRoom)
{
    home.setEnv("FAKE_TOOL_STDOUT", "ok consult room=R-1 extra words\n");
    // The blanks around the slug and the text are there to be trimmed; the checks below expect
    // "abc-7" and "need help".
    const auto result = service().submit(" abc-7 ", "\n need help \n", "dorvale", true);
    EXPECT_EQ(result.slug, "abc-7");
    EXPECT_EQ(result.consultRoomID, "R-1");
    EXPECT_FALSE(result.supportDeskOpened);
    const CustomerFeedback stored = FeedbackStore(folder).show(result.feedbackID);
    // The result carries the stored id in lower case, and show has just found the record by that
    // form.
    EXPECT_EQ(PlatformKit::asciiLowercased(stored.id), result.feedbackID);
    EXPECT_EQ(stored.text, "need help");
    EXPECT_EQ(stored.source, "dorvale");
    ASSERT_EQ(runs().size(), 1U);
    // The literals are split on purpose. A hex escape takes in every hex digit that follows, so
    // "\x1f" directly before "abc" or "claude" would be read as one longer escape.
    EXPECT_EQ(runs()[0], "consult\x1fopen\x1f--title\x1f" + format("SupportInquiryService.title", {"abc-7"})
                             + "\x1f--product\x1f" + "abc-7\x1f--bots\x1f" + "claude,codex");

    const auto quiet = service().submit("abc-7", "again", "dorvale", false);
    EXPECT_EQ(quiet.consultRoomID, std::nullopt);
    EXPECT_EQ(runs().size(), 1U) << "no consult asked, none run";
}

TEST_F(SupportInquiryServiceTest, RoomMarkerRules)
{
    struct Case {
        const char* name;
        std::string output;
        std::string exitCode;
        std::optional<std::string> room;
    };
    // The marker has to start a line, and the id ends at the first blank, so "room=abc def" gives
    // "abc". A marker with nothing behind it gives an empty room, which is not the same as no
    // room. A non-zero exit discards the id even though the output holds one.
    const std::vector<Case> cases = {
        {"id and more words", "ok consult room=abc def\n", "0", "abc"},
        {"first marker line wins", "starting\n\nok consult room=first\nok consult room=second\n", "0", "first"},
        {"nothing after the marker", "ok consult room=\n", "0", ""},
        {"only blanks after the marker", "ok consult room=   \n", "0", ""},
        {"marker mid-line", "note: ok consult room=x\n", "0", std::nullopt},
        {"no marker", "done\n", "0", std::nullopt},
        {"non-zero exit", "ok consult room=lost\n", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.setEnv("FAKE_TOOL_STDOUT", c.output);
        home.setEnv("FAKE_TOOL_EXIT", c.exitCode);
        const auto result = service().submit(9, "App", "text", "dorvale", true, false);
        EXPECT_EQ(result.consultRoomID, c.room);
        // The product form puts a header before the text, so just the ending is compared.
        EXPECT_TRUE(FeedbackStore(folder).show(result.feedbackID).text.ends_with("\n\ntext")) << "the record stays";
    }
    // Each case must have started the tool exactly once, including those that gave no room.
    EXPECT_EQ(runs().size(), cases.size());
}

TEST_F(SupportInquiryServiceTest, MissingToolStartsNothing)
{
    // Every tool here is the logging fake (or nothing): a start shows in the log whether
    // the run then fails or not, so "not started" and "started and failed" differ.
    std::filesystem::create_directories(home.file("bin"));
    std::filesystem::copy_file(FAKE_TOOL_PATH, home.file("bin/helvik"));
    // Leaves the file readable but without an execute bit, so it exists and still cannot be run.
    std::filesystem::permissions(home.file("bin/helvik"), std::filesystem::perms::owner_read);
    // Folders usually carry execute bits as well, so a check of those bits alone would take this
    // one for a tool.
    std::filesystem::create_directories(home.file("bin/folder"));
    for (const std::string& tool : {home.file("bin/missing"), home.file("bin/helvik"), home.file("bin/folder")}) {
        SCOPED_TRACE(tool);
        const auto result = service(tool).submit("abc", "text", "dorvale", true);
        EXPECT_EQ(result.consultRoomID, std::nullopt);
        EXPECT_TRUE(runs().empty()) << "started";
    }
    // One record for each of the three unusable tools: the inquiry is kept even when no consult
    // can be asked for.
    EXPECT_EQ(recordCount(), 3U);

    // The control: an executable tool that fails is started (and logged) and gives no room.
    home.setEnv("FAKE_TOOL_EXIT", "1");
    home.setEnv("FAKE_TOOL_STDOUT", "ok consult room=x\n");
    const auto failed = service().submit("abc", "text", "dorvale", true);
    EXPECT_EQ(failed.consultRoomID, std::nullopt);
    ASSERT_EQ(runs().size(), 1U);
    EXPECT_TRUE(runs().front().starts_with("consult\x1Fopen\x1F")) << runs().front();
    EXPECT_EQ(recordCount(), 4U);
    EXPECT_EQ(SupportInquiryService::defaultSupportToolPath(), "/opt/homebrew/bin/helvik");
}

TEST_F(SupportInquiryServiceTest, HelvikCliPathNamesAnotherSupportTool)
{
    const std::string fixed = "/opt/homebrew/bin/helvik";
    const std::string plain = home.file("plain-file");
    TestSupport::writeTestFile(plain, "not runnable");
    // The variable is followed only when it names an executable file. Each other value, the empty
    // one included, falls back to the fixed path instead of causing an error.
    const struct {
        const char* what;
        PlatformKit::EnvironmentMap environment;
        std::string expected;
    } cases[] = {
        {"unset", {}, fixed},
        {"an executable file", {{"HELVIK_CLI_PATH", FAKE_TOOL_PATH}}, FAKE_TOOL_PATH},
        {"missing", {{"HELVIK_CLI_PATH", home.file("nothing")}}, fixed},
        {"not executable", {{"HELVIK_CLI_PATH", plain}}, fixed},
        {"a folder", {{"HELVIK_CLI_PATH", home.path()}}, fixed},
        {"empty", {{"HELVIK_CLI_PATH", ""}}, fixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SupportInquiryService::resolvedSupportToolPath(c.environment), c.expected);
    }

    // The default host reads the program's environment: the consult reaches the named tool.
    home.setEnv("HELVIK_CLI_PATH", FAKE_TOOL_PATH);
    home.setEnv("FAKE_TOOL_STDOUT", "ok consult room=R-5\n");
    // Built without a Host argument, unlike the services from service(), so that the default one
    // is used.
    const SupportInquiryService viaEnvironment(FeedbackStore(folder), registry, workspace);
    EXPECT_EQ(viaEnvironment.submit("abc", "text", "dorvale", true).consultRoomID, "R-5");
    ASSERT_EQ(runs().size(), 1U);
}

TEST_F(SupportInquiryServiceTest, ProductFormStoresTheHeaderAndOpensTheDeskThroughTheWorkspace)
{
    // The desk is asked for before an application exists. The inquiry still succeeds and its
    // record is stored; just the flag in the result stays false.
    const auto missing = service().submit(375, "Vidrel Pro", "  why? ", "dorvale", false, true);
    EXPECT_FALSE(missing.supportDeskOpened) << "no Helvik application installed";
    EXPECT_TRUE(workspace.opened.empty());

    installHelvik();
    const auto result = service().submit(375, "Vidrel Pro", "  why? ", "dorvale", false, true);
    EXPECT_TRUE(result.supportDeskOpened);
    // The neighbouring application with the other identifier must not show up in this list.
    EXPECT_EQ(workspace.opened, std::vector<std::string>{apps + "/Helvik.app"});
    EXPECT_EQ(workspace.timeLimit, 30);
    EXPECT_EQ(result.slug, "vidrel-pro-375");
    const CustomerFeedback stored = FeedbackStore(folder).show(result.feedbackID);
    EXPECT_EQ(stored.slug, "vidrel-pro-375");
    // The stored text is the localized header with name and id, an empty line, and then the
    // question with its blanks trimmed.
    EXPECT_EQ(stored.text, format("SupportInquiryService.string", {"Vidrel Pro", "375"}) + "\n\nwhy?");
    EXPECT_TRUE(runs().empty()) << "no consult asked";

    // From here on the fake workspace fails. The error must not reach the caller: submit returns
    // normally and reports the desk as not opened.
    workspace.failure = PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::failed, "Helvik.app", "boom");
    EXPECT_FALSE(service().submit(375, "Vidrel Pro", "again", "dorvale", false, true).supportDeskOpened);
    // Three submits, three records: without the application, with it, and with the failing
    // workspace.
    EXPECT_EQ(recordCount(), 3U);
}

TEST_F(SupportInquiryServiceTest, PluginFormStoresFirstThenAsksTheRegistry)
{
    // Unlike a failing command-line tool, a missing plug-in action reaches the caller as an
    // exception.
    try {
        (void)service().submitViaPlugin(5, "App", "text", "dorvale");
        ADD_FAILURE() << "an empty registry has no consult action";
    } catch (const PluginKit::PluginError& error) {
        EXPECT_EQ(error.kind(), PluginKit::PluginError::Kind::actionNotFound);
    }
    // The record is written before the registry is asked. A caller that simply tries again after
    // the exception would therefore store the inquiry a second time.
    EXPECT_EQ(recordCount(), 1U) << "the record stays stored";

    // The test keeps its own pointer so that it can read the received arguments after the registry
    // has run the plug-in.
    auto plugin = std::make_shared<ConsultPlugin>();
    registry.registerPlugin(plugin);
    const auto result = service().submitViaPlugin(5, "App = One", "text", "dorvale");
    EXPECT_EQ(result.consultRoomID, "R-77");
    // The equals sign is dropped and the spaces on both sides of it each become a hyphen, hence
    // the double hyphen.
    EXPECT_EQ(result.slug, "app--one-5");
    EXPECT_EQ(plugin->received, (std::vector<std::string>{"title=" + format("SupportInquiryService.title", {"App = One"}),
                                                          "productSlug=app--one-5", "bots=claude,codex"}));
    EXPECT_TRUE(runs().empty()) << "the command-line tool is not run";
}

TEST(SupportInquiryResultTest, JsonLeavesOutAnAbsentRoom)
{
    const SupportInquiryService::Result result{"0a1b", "abc", std::nullopt, false};
    // A missing room leaves its key out when writing, while the reading check below shows that an
    // explicit null gives an equal result.
    EXPECT_EQ(result.toJson().dump(), R"({"feedbackID":"0a1b","slug":"abc","supportDeskOpened":false})");
    EXPECT_EQ(SupportInquiryService::Result::fromJson(nlohmann::json::parse(
                  R"({"feedbackID":"0a1b","slug":"abc","consultRoomID":null,"supportDeskOpened":false})")),
              result);
    const SupportInquiryService::Result withRoom{"0a1b", "abc", "R", true};
    EXPECT_EQ(SupportInquiryService::Result::fromJson(nlohmann::json::parse(withRoom.toJson().dump())), withRoom);
}

}  // namespace
