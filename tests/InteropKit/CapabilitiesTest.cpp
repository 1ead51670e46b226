/*
 * Tests the capability manifest: decoding it from JSON, writing it back, preparing it for the
 * registry and expanding home paths. Decoding treats members in three ways: name, version and cli
 * must be present, broken `commands`, `state` and `health` read as empty, and the other known
 * members may be absent or null but throw when malformed. `fullManifest` serves the writing,
 * round-trip and normalizing tests, so a new member has to be filled in there to be covered by
 * them.
 */
#include "InteropKit/Capabilities.h"

#include "TempHome.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace InteropKit;

namespace {

// The expected texts in the writing test depend on this form: a single line, with each slash
// written as `\/`.
constexpr PlatformKit::JsonWriteOptions compact{false, false, true};

Capabilities read(const std::string& text)
{
    return Capabilities::fromJson(PlatformKit::parseJson(text));
}

// A manifest with every part filled, a tilde path and a slash to escape included.
Capabilities fullManifest()
{
    // The arguments run name, purpose, version, cli, commands, state and health. `Owned` then
    // holds dependencies, documents, procedures, exchanges and the state root. The two
    // dependencies differ in that `vessra` has a command list and `unzip` has nullopt, so both
    // forms pass through the writer.
    return Capabilities(
        "dorvale", "Buyer hub", "1.4.0", "dorvale",
        {{"status", "Show status", true}, {"open", "Open the hub", false}},
        {{"~/Library/Application Support/Varn/installations.json", "installed products"}},
        {"dorvale status --json", "~/.tarko-app-state/dorvale.json"},
        Capabilities::Owned{
            {{"vessra", "cli", "vessra", true, "vault cards", std::vector<std::string>{"cards", "fetch"}},
             {"unzip", "command", "/usr/bin/unzip", false, "bundles", std::nullopt}},
            {{"guide", "Guide", "skill", "bundled", "onDemand", "docs/guide.md"}},
            {Procedure{"ship", "Ship", "Ship a build", "ops",
                       {{"build", "Build", "ordwin", {"build", "--json"}, true, true}}}},
            {{"tenants", "dorvale tenants --json", "TenantList"}},
            Capabilities::StateRoot{"DORVALE_STATE_ROOT"},
        });
}

}  // namespace

TEST(CapabilitiesTest, ReadsTheThreeRequiredMembersAlone)
{
    const Capabilities manifest = read(R"({"name":"n","version":"1","cli":"c"})");
    EXPECT_EQ(manifest.name, "n");
    EXPECT_EQ(manifest.version, "1");
    EXPECT_EQ(manifest.cli, "c");
    EXPECT_EQ(manifest.purpose, "");
    EXPECT_FALSE(manifest.stateRoot);
    EXPECT_TRUE(manifest.commands.empty());
    EXPECT_TRUE(manifest.state.empty());
    // Health has no absent form: a manifest without it holds two empty strings, whereas a missing
    // state root is an empty optional.
    EXPECT_EQ(manifest.health, (Capabilities::Health{"", ""}));
    EXPECT_TRUE(manifest.depends.empty());
    EXPECT_TRUE(manifest.documents.empty());
    EXPECT_TRUE(manifest.procedures.empty());
    EXPECT_TRUE(manifest.exchanges.empty());
}

TEST(CapabilitiesTest, BrokenLenientMembersReadAsEmpty)
{
    using Commands = std::vector<Capabilities::Command>;
    struct Case {
        std::string members;
        Commands commands;
        std::vector<Capabilities::StateFile> state;
        Capabilities::Health health;
    };
    // One bad entry empties the whole list: in the third case `b` lacks `json`, so the valid `a`
    // is lost as well. A list has to be all names or all objects, and the fourth case mixes them.
    // A bare name becomes a command with an empty summary and `json` false. Health needs both of
    // its strings, or neither is kept.
    const Case cases[] = {
        {R"("commands":["list","show"])", {{"list", "", false}, {"show", "", false}}, {}, {}},
        {R"("commands":[{"name":"a","summary":"s","json":true}])", {{"a", "s", true}}, {}, {}},
        {R"("commands":[{"name":"a","summary":"s","json":true},{"name":"b","summary":"s"}])", {}, {}, {}},
        {R"("commands":["list",{"name":"a","summary":"s","json":true}])", {}, {}, {}},
        {R"("commands":{"name":"a"})", {}, {}, {}},
        {R"("commands":null)", {}, {}, {}},
        {R"("commands":[1,2])", {}, {}, {}},
        {R"("state":7)", {}, {}, {}},
        {R"("state":[{"path":"~/x","what":"w"},{"path":"~/y"}])", {}, {}, {}},
        {R"("state":[{"path":"~/x","what":"w"}])", {}, {{"~/x", "w"}}, {}},
        {R"("health":"dorvale status")", {}, {}, {}},
        {R"("health":{"command":"c"})", {}, {}, {}},
        {R"("health":{"command":"c","freshness":3})", {}, {}, {}},
        {R"("health":{"command":"c","freshness":"f"})", {}, {}, {"c", "f"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.members);
        // The fragment is appended to an otherwise valid manifest, so the member under test alone
        // decides the outcome. It must be a complete member without a trailing comma.
        const Capabilities manifest = read(R"({"name":"n","version":"1","cli":"c",)" + item.members + "}");
        EXPECT_EQ(manifest.commands, item.commands);
        EXPECT_EQ(manifest.state, item.state);
        EXPECT_EQ(manifest.health, item.health);
    }
}

TEST(CapabilitiesTest, RejectsMissingRequiredOrBrokenStrictMembers)
{
    // The first three texts each lack one required member, and the next two give one a null or a
    // number. Then come strict members with a wrong type or an incomplete entry, such as a
    // dependency without `why` or a procedure without `owner`. `facts` is just as strict when no
    // `exchanges` member is present. The last text has an array as its root.
    const std::string cases[] = {
        R"({"version":"1","cli":"c"})",
        R"({"name":"n","cli":"c"})",
        R"({"name":"n","version":"1"})",
        R"({"name":null,"version":"1","cli":"c"})",
        R"({"name":"n","version":1,"cli":"c"})",
        R"({"name":"n","version":"1","cli":"c","purpose":5})",
        R"({"name":"n","version":"1","cli":"c","stateRoot":"ENV"})",
        R"({"name":"n","version":"1","cli":"c","stateRoot":{}})",
        R"({"name":"n","version":"1","cli":"c","depends":[{"id":"a","kind":"cli","ref":"a","required":true}]})",
        R"({"name":"n","version":"1","cli":"c","depends":[{"id":"a","kind":"cli","ref":"a","required":"yes","why":"w"}]})",
        R"({"name":"n","version":"1","cli":"c","depends":[{"id":"a","kind":"cli","ref":"a","required":true,"why":"w","commands":[1]}]})",
        R"({"name":"n","version":"1","cli":"c","depends":{}})",
        R"({"name":"n","version":"1","cli":"c","documents":[{"id":"d"}]})",
        R"({"name":"n","version":"1","cli":"c","procedures":[{"id":"p","title":"t","summary":"s","steps":[]}]})",
        R"({"name":"n","version":"1","cli":"c","exchanges":[{"id":"e","command":"c"}]})",
        R"({"name":"n","version":"1","cli":"c","facts":[{"id":"e"}]})",
        R"(["name","version","cli"])",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)read(text), PlatformKit::JsonDecodeError);
    }
}

TEST(CapabilitiesTest, OptionalStrictMembersAcceptNullAndLegacyFacts)
{
    // Null counts as absent for the optional strict members, though it is rejected for `name`. A
    // member the reader does not know is ignored.
    const Capabilities nulls = read(
        R"({"name":"n","version":"1","cli":"c","purpose":null,"stateRoot":null,"depends":null,"documents":null,"procedures":null,"exchanges":null,"unknown":{"x":1}})");
    EXPECT_EQ(nulls.purpose, "");
    EXPECT_FALSE(nulls.stateRoot);
    EXPECT_TRUE(nulls.depends.empty());

    const std::string fact = R"({"id":"tenants","command":"t --json","result":"TenantList"})";
    // Without an `exchanges` member, `facts` is read in its place, with entries of the same shape.
    EXPECT_EQ(read(R"({"name":"n","version":"1","cli":"c","facts":[)" + fact + "]}").exchanges,
              (std::vector<AppCLIExchange::Advertised>{{"tenants", "t --json", "TenantList"}}));
    // An empty `exchanges` still counts as present, so the valid fact is neither used as a
    // fallback nor merged in.
    EXPECT_TRUE(read(R"({"name":"n","version":"1","cli":"c","exchanges":[],"facts":[)" + fact + "]}").exchanges.empty());
    // With `exchanges` present, even a broken `facts` is not looked at.
    EXPECT_TRUE(read(R"({"name":"n","version":"1","cli":"c","exchanges":[],"facts":7})").exchanges.empty());
}

TEST(CapabilitiesTest, WritesMembersInDeclarationOrder)
{
    Capabilities manifest = fullManifest();
    // The whole text is compared, so a moved or renamed member fails here. `unzip` must appear
    // without a `commands` key, because its list is absent and not merely empty.
    EXPECT_EQ(PlatformKit::writeJson(manifest.toJson(), compact),
              R"({"name":"dorvale","purpose":"Buyer hub","stateRoot":{"env":"DORVALE_STATE_ROOT"},"version":"1.4.0",)"
              R"("cli":"dorvale","commands":[{"name":"status","summary":"Show status","json":true},)"
              R"({"name":"open","summary":"Open the hub","json":false}],)"
              R"("state":[{"path":"~\/Library\/Application Support\/Varn\/installations.json","what":"installed products"}],)"
              R"("health":{"command":"dorvale status --json","freshness":"~\/.tarko-app-state\/dorvale.json"},)"
              R"("depends":[{"id":"vessra","kind":"cli","ref":"vessra","required":true,"why":"vault cards","commands":["cards","fetch"]},)"
              R"({"id":"unzip","kind":"command","ref":"\/usr\/bin\/unzip","required":false,"why":"bundles"}],)"
              R"("documents":[{"id":"guide","name":"Guide","kind":"skill","layer":"bundled","trigger":"onDemand","path":"docs\/guide.md"}],)"
              R"("procedures":[{"id":"ship","title":"Ship","summary":"Ship a build","owner":"ops","steps":[)"
              R"({"id":"build","title":"Build","app":"ordwin","argv":["build","--json"],"mutation":true,"json":true}]}],)"
              R"("exchanges":[{"id":"tenants","command":"dorvale tenants --json","result":"TenantList"}]})");

    // An absent state root is left out of the text, while an empty purpose, empty lists and empty
    // health strings are still written. The old name `facts` is accepted on reading, but the
    // output uses `exchanges`.
    manifest = read(R"({"name":"n","version":"1","cli":"c","facts":[]})");
    EXPECT_EQ(PlatformKit::writeJson(manifest.toJson(), compact),
              R"({"name":"n","purpose":"","version":"1","cli":"c","commands":[],"state":[],)"
              R"("health":{"command":"","freshness":""},"depends":[],"documents":[],"procedures":[],"exchanges":[]})");
}

TEST(CapabilitiesTest, WrittenManifestsReadBackEqual)
{
    // A filled manifest and a minimal one together show that absent parts come back as absent: the
    // state root of the second, and the command list of `unzip` in the first.
    const Capabilities manifests[] = {fullManifest(), read(R"({"name":"n","version":"1","cli":"c"})")};
    for (const Capabilities& manifest : manifests) {
        SCOPED_TRACE(manifest.name);
        for (const bool pretty : {false, true}) {
            const std::string text = PlatformKit::writeJson(manifest.toJson(), {pretty, pretty, true});
            EXPECT_EQ(read(text), manifest);
        }
    }
}

TEST(CapabilitiesTest, DocumentLayersRankUserFirstAndBundledLast)
{
    const auto& rank = Capabilities::DocumentLayer::rank();
    // A layer added to the table fails here until its place in the order has been decided and
    // listed below.
    EXPECT_EQ(rank.size(), 6U);
    EXPECT_EQ(rank.at("user"), 0);
    EXPECT_EQ(rank.at("workspace"), 1);
    EXPECT_EQ(rank.at("app"), 2);
    EXPECT_EQ(rank.at("hostOfficial"), 3);
    EXPECT_EQ(rank.at("homePointer"), 4);
    EXPECT_EQ(rank.at("bundled"), 5);
}

// Gives each test a temporary home that also acts as the user's home: a bare `~` expands to it,
// and its .local/bin is among the folders searched for tools.
class CapabilitiesNormalizationTest : public ::testing::Test {
protected:
    std::string makeTool(const std::string& relative, int mode = 0755)
    {
        TestSupport::writeTestFile(home.file(relative), "#!/bin/sh\n", mode);
        return home.file(relative);
    }

    TestSupport::TempHome home;
};

TEST_F(CapabilitiesNormalizationTest, ResolvesTheExecutableAmongTheStandardFolders)
{
    const std::string localTool = makeTool(".local/bin/dorvale-fake-tool-3f9a");
    const std::string absoluteTool = makeTool("tools/own-tool");
    // Exists but has no execute bit, so the absolute path must not be accepted just because a file
    // is there.
    const std::string notExecutable = makeTool("tools/plain", 0644);
    makeTool(".local/bin/plain-3f9a", 0644);

    // A path to an executable file is kept as it is. Otherwise only the last component counts:
    // "some/relative/dorvale-fake-tool-3f9a" and "/nowhere/dorvale-fake-tool-3f9a" are both found
    // in .local/bin. If no candidate can be run, the name is joined to /opt/homebrew/bin, so a
    // returned path does not prove that the file exists. The odd suffix keeps the names from
    // meeting a tool really installed on the machine.
    const std::pair<std::string, std::string> cases[] = {
        {absoluteTool, absoluteTool},
        {"dorvale-fake-tool-3f9a", localTool},
        {"some/relative/dorvale-fake-tool-3f9a", localTool},
        {"/nowhere/dorvale-fake-tool-3f9a", localTool},
        {notExecutable, "/opt/homebrew/bin/plain"},
        {"plain-3f9a", "/opt/homebrew/bin/plain-3f9a"},
        {"/nowhere/absent-tool-3f9a", "/opt/homebrew/bin/absent-tool-3f9a"},
        {"", "/opt/homebrew/bin/"},
    };
    for (const auto& [cli, expected] : cases) {
        SCOPED_TRACE(cli);
        EXPECT_EQ(Capabilities::resolveAbsoluteCLI(cli), expected);
    }
}

TEST_F(CapabilitiesNormalizationTest, NormalizingReplacesOnlyCliAndHealthCommand)
{
    const std::string localTool = makeTool(".local/bin/dorvale-fake-tool-3f9a");
    Capabilities manifest = fullManifest();
    manifest.cli = "dorvale-fake-tool-3f9a";

    const Capabilities normalized = manifest.normalizedForRegistry();
    EXPECT_EQ(normalized.cli, localTool);
    // The health command is built anew from the resolved path plus " capabilities". The original
    // "dorvale status --json" is dropped, and only the freshness text is carried over.
    EXPECT_EQ(normalized.health, (Capabilities::Health{localTool + " capabilities", manifest.health.freshness}));
    // Putting the two changed members back must give the original again, which shows that
    // normalizing touched no other member that equality compares.
    Capabilities rest = normalized;
    rest.cli = manifest.cli;
    rest.health = manifest.health;
    EXPECT_EQ(rest, manifest);
}

TEST_F(CapabilitiesNormalizationTest, ExpandsALeadingTilde)
{
    EXPECT_EQ(Capabilities::expandingTilde("~/x/y"), home.path() + "/x/y");
    EXPECT_EQ(Capabilities::expandingTilde("~"), home.path());
    // A tilde that is not the first character is an ordinary part of the path.
    EXPECT_EQ(Capabilities::expandingTilde("/a/~/b"), "/a/~/b");
    // A user name after the tilde means that user's home folder, whatever HOME says.
    const passwd* own = getpwuid(getuid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Capabilities::expandingTilde("~" + std::string(own->pw_name) + "/x"), std::string(own->pw_dir) + "/x");
    // With no such user there is no home to insert, so the text comes back unchanged.
    EXPECT_EQ(Capabilities::expandingTilde("~no-such-user-dorvale/x"), "~no-such-user-dorvale/x");
}
