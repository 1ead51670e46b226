/*
 * Tests a search over the manifests of registered tools, first step by step and then as a whole.
 * The word tests call the static steps directly: splitting a query into tokens, testing for whole
 * words, turning a manifest into a searchable document and scoring that document. The fixture
 * tests save a registry file and call `search`, which adds token weights, ranking, the cut to
 * twenty partial hits, status messages and a cache keyed to the file's stamp. The last test covers
 * the JSON form of a result.
 */
#include "InteropKit/CapabilitySearcher.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

using namespace InteropKit;
using Strings = std::vector<std::string>;

namespace {

// The cli path ends in the name, so a word in the name is found in the cli as well. A test that
// must avoid this sets `cli` itself.
Capabilities tool(const std::string& name, const std::string& purpose = "",
                  std::vector<Capabilities::Command> commands = {})
{
    Capabilities caps;
    caps.name = name;
    caps.version = "1.0";
    caps.cli = "/usr/local/bin/" + name;
    caps.purpose = purpose;
    caps.commands = std::move(commands);
    return caps;
}

Strings names(const CapabilitySearchResult& result)
{
    Strings out;
    for (const CapabilitySearchHit& hit : result.hits) {
        out.push_back(hit.name);
    }
    return out;
}

// "<prefix><n>", appended rather than built as literal + temporary: g++ 12 at -O2 and
// above takes that form for an overlapping copy (-Wrestrict, GCC bug 105651).
std::string numbered(const char* prefix, int n)
{
    std::string name(prefix);
    name.append(std::to_string(n));
    return name;
}

class CapabilitySearcherTest : public ::testing::Test {
protected:
    // Tools are keyed by name, so of two tools with the same name only the later one is saved.
    // Each call replaces the whole registry.
    void write(const std::vector<Capabilities>& tools)
    {
        Registry registry;
        for (const Capabilities& caps : tools) {
            registry.apps[caps.name] = caps;
        }
        RegistryStore(path).save(registry);
    }

    // Members are initialised in the order of declaration: `path` needs `home` and `searcher`
    // needs `path`, so these three lines cannot be reordered.
    TestSupport::TempHome home;
    std::string path = home.file(".quorvel/registry.json");
    CapabilitySearcher searcher{RegistryStore(path)};
};

}  // namespace

TEST(CapabilitySearcherWordsTest, TokenizesAtSpacesPunctuationAndSymbols)
{
    // Tokens keep the case they were typed in. Symbols such as `+` and `₩` separate words just
    // like spaces, and the Korean cases require splitting by character and not by byte.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"disk-usage_report 2.1", {"disk", "usage", "report", "2", "1"}},
        {"Deploy, app!", {"Deploy", "app"}},
        {"  배포\n해줘\t", {"배포", "해줘"}},
        {"a+b/c ₩5", {"a", "b", "c", "5"}},
        {"?!…", {}},
    };
    for (const auto& [query, tokens] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(CapabilitySearcher::tokenize(query), tokens);
    }
}

TEST(CapabilitySearcherWordsTest, WordTestWantsNonLettersAroundOrAPluralS)
{
    struct Case {
        std::string text, word;
        bool expected;
    };
    // No letter or digit may stand next to the word, except one `s` that ends it: "deploys"
    // matches, "deploysx" and "deploy2" do not. Hangul syllables count as letters, so 앱 is not a
    // word of 앱을. A failed first occurrence does not end the search, as "redeploy deploy" shows.
    // An empty word does not match.
    const std::vector<Case> cases = {
        {"deploy-app", "deploy", true},   {"deploys", "deploy", true},   {"deployed", "deploy", false},
        {"redeploy", "deploy", false},    {"앱을 배포", "앱", false},    {"앱 배포", "앱", true},
        {"deploysx", "deploy", false},    {"x", "", false},              {"redeploy deploy", "deploy", true},
        {"aaa", "aa", false},             {"deploy2", "deploy", false},  {"(deploy)", "deploy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.word);
        EXPECT_EQ(CapabilitySearcher::containsWord(c.text, c.word), c.expected);
    }
}

TEST(CapabilitySearcherWordsTest, DocumentListsFieldsInOrderWithBlobAndWords)
{
    Capabilities caps = tool("Shot", "Takes  screenshots\n", {{"grab", "Grab the screen", true}});
    caps.cli = "shot";
    caps.depends = {{"ffmpeg", "command", "/usr/bin/ffmpeg", true, "encodes video", std::nullopt}};
    caps.state = {{"~/.shot/log.json", "history"}};
    const auto doc = CapabilitySearcher::makeDocument("shot-key", caps);
    Strings fields;
    for (const auto& field : doc.fields) {
        fields.push_back(field.field + "=" + field.snippet);
    }
    // The registry key follows the name as a second `name` field, and the cli gives two fields
    // that are equal here because it has no slash. Snippets lose the whitespace at their ends but
    // keep the double space inside. For a dependency the reason comes before the id and the path.
    EXPECT_EQ(fields, (Strings{"name=Shot", "name=shot-key", "cli=shot", "cli=shot", "purpose=Takes  screenshots",
                               "command.name=grab", "command.summary=Grab the screen", "depends.why=encodes video",
                               "depends.id=ffmpeg", "depends.ref=/usr/bin/ffmpeg", "state.what=history",
                               "state.path=~/.shot/log.json"}));
    // The blob holds the field texts in lower case, one per line. The first three take 5 + 9 + 5 =
    // 19 characters, newlines included.
    EXPECT_EQ(doc.blob.substr(0, 19), "shot\nshot-key\nshot\n");
    EXPECT_TRUE(doc.words.contains("screenshots"));
    EXPECT_TRUE(doc.words.contains("key"));
    // Words are split at punctuation, so "shot-key" is present only as its two parts.
    EXPECT_FALSE(doc.words.contains("shot-key"));
    // An empty name is replaced by the registry key.
    EXPECT_EQ(CapabilitySearcher::makeDocument("k", tool("")).name, "k");
}

TEST(CapabilitySearcherWordsTest, ScoresFollowTiersOccurrencesAndWeights)
{
    struct Case {
        const char* what;
        Capabilities caps;
        double weight;
        std::int64_t score;
    };
    Capabilities inState = tool("zzz");
    inState.state = {{"/var/deployments", "x"}};
    Capabilities fiveFields = tool("deploy", "deploy things", {{"deploy", "deploy now", false}});
    // Matches in the name and in the purpose, which makes two occurrences. The cli is replaced
    // below, since the default path would contain "deploy" a third time.
    Capabilities partOfName = tool("deployer", "deploy builds");
    partOfName.cli = "/bin/dpl";
    // A token earns its occurrences, counted up to three, plus its best tier minus 1, and the sum
    // is multiplied by its weight. For `partOfName` that is 2 + 6 - 1 = 7. The result is rounded
    // and never falls below 1 for a match, which is what lifts the weak `state.path` hit at weight
    // 0.25.
    const std::vector<Case> cases = {
        {"name and both cli fields: 3 + 8 - 1", tool("deploy"), 1.0, 10},
        {"five fields still count three", fiveFields, 1.0, 10},
        {"one substring in state.path, raised to 1", inState, 0.25, 1},
        {"word of purpose, part of name: tier 6, two occurrences", partOfName, 1.0, 7},
        {"substring of purpose only", tool("zzz", "redeploys caches"), 1.0, 3},
        {"half weight rounds 1.5 up", tool("zzz", "", {{"redeployx", "", false}}), 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = CapabilitySearcher::makeDocument(c.caps.name, c.caps);
        // The three lists run in parallel: the token as typed, the lower-case forms to look for,
        // and the weight, each at the same index.
        const auto evaluation = CapabilitySearcher::evaluate(doc, {"deploy"}, {{"deploy"}}, {c.weight});
        // Stops the test before the empty optional would be dereferenced.
        ASSERT_TRUE(evaluation.has_value());
        EXPECT_EQ(evaluation->hit.score, c.score);
        EXPECT_EQ(evaluation->matchedTokens, 1u);
    }
    // Two occurrences at best tier 2 with weight 0.5: 1.5 rounds to 2.
    const auto two = CapabilitySearcher::makeDocument(
        "zzz", tool("zzz", "", {{"redeployx", "", false}, {"xdeployx", "", false}}));
    EXPECT_EQ(CapabilitySearcher::evaluate(two, {"deploy"}, {{"deploy"}}, {0.5})->hit.score, 2);
    // 0.25 × 10 = 2.5 rounds away from zero to 3.
    const auto name = CapabilitySearcher::makeDocument("deploy", tool("deploy"));
    EXPECT_EQ(CapabilitySearcher::evaluate(name, {"deploy"}, {{"deploy"}}, {0.25})->hit.score, 3);
}

TEST(CapabilitySearcherWordsTest, SingleAsciiCharactersAreNotRequiredButHangulIs)
{
    const auto doc = CapabilitySearcher::makeDocument("a", tool("a b 앱", "앱 a"));
    // Both letters are words of this document, yet there is no hit: single ASCII characters are
    // not required, and a query without any required token matches nothing.
    EXPECT_FALSE(CapabilitySearcher::evaluate(doc, {"a", "B"}, {{"a"}, {"b"}}, {1, 1}).has_value());
    const auto hangul = CapabilitySearcher::evaluate(doc, {"a", "앱"}, {{"a"}, {"앱"}}, {1, 1});
    ASSERT_TRUE(hangul.has_value());
    // One Hangul syllable can be a whole word (앱 means app), so it is required. The "a" counts
    // neither as required nor as matched, although the document contains it.
    EXPECT_EQ(hangul->requiredTokens, 1u);
    EXPECT_EQ(hangul->matchedTokens, 1u);
}

TEST(CapabilitySearcherWordsTest, MatchedCommandsBySummaryOrSharedNameAndReasonsOnce)
{
    Capabilities caps = tool("box", "", {{"sync", "Upload the backup", true}, {"list", "Show files", false},
                                         {"sync", "Second form", false}, {"prune", "old runs", false}});
    caps.cli = "box";  // no slash: two equal cli fields, one reason
    const auto doc = CapabilitySearcher::makeDocument("box", caps);
    const auto evaluation =
        CapabilitySearcher::evaluate(doc, {"Backup", "box"}, {{"backup"}, {"box"}}, {1.0, 1.0});
    ASSERT_TRUE(evaluation.has_value());
    const auto& hit = evaluation->hit;
    // Only the first `sync` mentions the backup. The second is listed because it shares that
    // command's name, while `list` and `prune` match neither way. The token "box" is found in the
    // name and cli and adds no command.
    ASSERT_EQ(hit.matchedCommands.size(), 2u);
    EXPECT_EQ(hit.matchedCommands[0], (CapabilityMatchedCommand{"sync", "Upload the backup", true}));
    EXPECT_EQ(hit.matchedCommands[1], (CapabilityMatchedCommand{"sync", "Second form", false}));
    Strings reasons;
    for (const auto& reason : hit.reasons) {
        reasons.push_back(reason.field + ":" + reason.token + ":" + reason.snippet);
    }
    // Reasons follow the order of the query tokens and show the lower-case form, "backup" for the
    // typed "Backup".
    EXPECT_EQ(reasons, (Strings{"command.summary:backup:Upload the backup", "name:box:box", "cli:box:box"}));
}

TEST_F(CapabilitySearcherTest, EmptyQueriesAndMissingRegistry)
{
    for (const std::string query : {"   \n", " ?!, "}) {
        SCOPED_TRACE(query);
        // No registry file exists in this test, so the status also shows that an empty query is
        // recognised before the registry is looked at.
        const auto result = searcher.search(query);
        EXPECT_EQ(result.status, CapabilitySearchStatus::emptyQuery);
        EXPECT_EQ(result.message, "질의가 비어 있습니다. 예: search orchestrator 작업");
        // The reported query is trimmed but keeps its punctuation, so " ?!, " comes back as "?!,"
        // even though it yields no tokens.
        EXPECT_EQ(result.query, query == "   \n" ? "" : "?!,");
        EXPECT_TRUE(result.tokens.empty());
        EXPECT_EQ(result.scannedApps, 0);
        EXPECT_FALSE(result.registryMTime.has_value());
        EXPECT_GT(result.durationMs, 0.0);
    }
    const auto missing = searcher.search("deploy");
    EXPECT_EQ(missing.status, CapabilitySearchStatus::registryMissing);
    EXPECT_EQ(missing.message, "레지스트리가 없습니다: " + path + ". ship 가 앱 설치 시 capabilities 를 채웁니다.");
    EXPECT_EQ(missing.registryPath, path);
    EXPECT_TRUE(missing.hits.empty());
    EXPECT_FALSE(missing.registryMTime.has_value());
}

TEST_F(CapabilitySearcherTest, UnreadableAndEmptyRegistries)
{
    TestSupport::writeTestFile(path, "[1]");
    const auto broken = searcher.search("deploy");
    // An unreadable registry shares its status with a missing one. The message and the
    // modification time tell them apart: here the file exists, so its time is reported.
    EXPECT_EQ(broken.status, CapabilitySearchStatus::registryMissing);
    EXPECT_EQ(broken.message, "레지스트리를 읽지 못했습니다: registry root must be a JSON object");
    EXPECT_EQ(broken.scannedApps, 0);
    ASSERT_TRUE(broken.registryMTime.has_value());
    EXPECT_EQ(broken.registryMTime, PlatformKit::fileStamp(path)->modificationTime);

    TestSupport::writeTestFile(path, R"({"apps":{},"updatedAt":""})");
    const auto empty = searcher.search("deploy");
    EXPECT_EQ(empty.status, CapabilitySearchStatus::registryEmpty);
    EXPECT_EQ(empty.message, "레지스트리가 비어 있습니다: " + path + ". 앱을 ship 하면 capabilities 가 등록됩니다.");
    EXPECT_EQ(empty.scannedApps, 0);
    EXPECT_TRUE(empty.registryMTime.has_value());
}

TEST_F(CapabilitySearcherTest, FullAndPartialHitsAreRankedTogether)
{
    write({tool("deployer", "deploy the app"), tool("shipper", "deploy an app bundle"), tool("docs", "app manuals"),
           tool("other", "nothing here")});
    const auto result = searcher.search("Deploy, app!");
    EXPECT_EQ(result.status, CapabilitySearchStatus::ok);
    EXPECT_EQ(result.tokens, (Strings{"Deploy", "app"}));
    // `deployer` and `shipper` match both tokens and `docs` only "app". A partial hit stays in the
    // list next to full ones, and the status is still `ok`.
    EXPECT_EQ(result.hits.size(), 3u);
    EXPECT_EQ(result.message, "3개 앱 · 4앱 스캔");
    EXPECT_EQ(result.scannedApps, 4);
    EXPECT_EQ(result.hits.back().name, "docs");
    EXPECT_EQ(result.hits.front().reasons.front().token, "deploy");
    EXPECT_TRUE(result.registryMTime.has_value());

    const auto none = searcher.search("kubernetes");
    EXPECT_EQ(none.status, CapabilitySearchStatus::noMatches);
    EXPECT_EQ(none.message, "매칭 앱이 없습니다 (질의: kubernetes, 스캔 4앱).");
    EXPECT_TRUE(none.hits.empty());
    EXPECT_EQ(none.scannedApps, 4);
    // Single ASCII characters leave no required token: nothing matches.
    EXPECT_EQ(searcher.search("a b").status, CapabilitySearchStatus::noMatches);
}

TEST_F(CapabilitySearcherTest, PartialHitsAreCutToTheBestTwenty)
{
    std::vector<Capabilities> tools;
    for (int i = 0; i < 25; ++i) {
        // Lower numbers match in better fields, so they rank first.
        tools.push_back(i < 5 ? tool(numbered("alpha", i), "alpha stuff")
                              : tool(numbered("t", 10 + i), "", {{"x", "alpha", false}}));
    }
    write(tools);
    const auto result = searcher.search("alpha omega");
    EXPECT_EQ(result.status, CapabilitySearchStatus::partialMatches);
    // No tool mentions "omega", so all 25 hits are partial. The five alpha tools come first, and
    // the other 20 score alike and sort by name from t15 to t34, so the fifteen places left end at
    // t29.
    EXPECT_EQ(result.hits.size(), 20u);
    EXPECT_EQ(result.message,
              "모든 낱말이 걸리는 앱은 없어 **일부 낱말**로 찾았습니다 (질의: alpha omega, 20개 · 스캔 25앱).");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(result.hits[static_cast<std::size_t>(i)].name, numbered("alpha", i));
    }
    EXPECT_EQ(result.hits.back().name, "t29");  // t30 … t34 fell off
}

TEST_F(CapabilitySearcherTest, OneFullHitWithTwentyPartialsAndABetterPartialFirst)
{
    // The only tool with both words, found in a command summary.
    std::vector<Capabilities> tools{tool("zeta", "", {{"run", "alpha and omega", false}})};
    tools.push_back(tool("alpha", "alpha alpha"));  // a strong partial hit
    for (int i = 0; i < 29; ++i) {
        // "omegas" counts as the word "omega" through the plural rule, so these 29 tools are
        // partial hits as well.
        tools.push_back(tool(numbered("p", 10 + i), "", {{"x", "omegas", false}}));
    }
    write(tools);
    const auto result = searcher.search("alpha omega");
    EXPECT_EQ(result.status, CapabilitySearchStatus::ok);
    // The limit of twenty applies to partial hits only: 30 of the 31 tools are partial, twenty of
    // them stay, and the full hit is added on top.
    EXPECT_EQ(result.hits.size(), 21u);
    EXPECT_EQ(result.message, "21개 앱 · 31앱 스캔");
    // Ranking goes by score and not by completeness. `alpha` matches one token, but in its name,
    // and so comes before the full hit `zeta`.
    EXPECT_EQ(result.hits[0].name, "alpha");
    EXPECT_EQ(result.hits[1].name, "zeta");
}

TEST_F(CapabilitySearcherTest, WeightsFollowDocumentFrequencyAmongTenTools)
{
    // Token in 1, 2 and 4 of 10 tools' words; each match is one substring-free word in a
    // command summary (1 occurrence, tier 4: 4 points at weight 1).
    std::vector<Capabilities> tools;
    // The words overlap on purpose: tool0 has all three, tool1 has "pair" and "quads", tool2 and
    // tool3 only "quads". This gives document counts of 1, 2 and 4.
    for (int i = 0; i < 10; ++i) {
        std::string summary;
        if (i < 1) summary += " solo";
        if (i < 2) summary += " pair";
        if (i < 4) summary += " quads";  // plural counts
        tools.push_back(tool(numbered("tool", i), "", {{"cmd", summary, false}}));
    }
    write(tools);
    // The rarer a token, the more it weighs: the same 4 points end up as 4, 2 and 1, in line with
    // weights of 1, 0.5 and 0.25.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {{"solo", 4}, {"pair", 2}, {"quad", 1}};
    for (const auto& [token, score] : cases) {
        SCOPED_TRACE(token);
        const auto result = searcher.search(token);
        ASSERT_FALSE(result.hits.empty());
        EXPECT_EQ(result.hits.front().score, score);
    }
}

TEST_F(CapabilitySearcherTest, EqualScoresSortByNameWithoutCase)
{
    write({tool("Beta", "sync files"), tool("alpha", "sync files"), tool("Gamma", "sync files")});
    // A plain byte comparison would put the capitals first and give Beta, Gamma, alpha.
    EXPECT_EQ(names(searcher.search("sync")), (Strings{"alpha", "Beta", "Gamma"}));
}

TEST_F(CapabilitySearcherTest, KoreanQueriesReachEnglishManifests)
{
    write({tool("shipit", "deploy builds to servers"), tool("notes", "memo keeper")});
    const auto result = searcher.search("배포 해줘");
    // The manifest contains no Korean, so the hit has to come through an English counterpart of
    // 배포, here the word "deploy" in the purpose.
    EXPECT_EQ(names(result), (Strings{"shipit"}));
    EXPECT_EQ(result.status, CapabilitySearchStatus::partialMatches);  // 해줘 matches nothing
    EXPECT_EQ(names(searcher.search("앱을 배포")), (Strings{"shipit"}));
}

TEST_F(CapabilitySearcherTest, CacheReadsAnUnchangedRegistryOnce)
{
    write({tool("alpha", "sync")});
    EXPECT_EQ(searcher.search("sync").hits.size(), 1u);
    EXPECT_EQ(searcher.search("alpha").hits.size(), 1u);
    // Two different queries share one load, since the cache holds the registry and not the
    // results. The counter runs on through the whole test.
    EXPECT_EQ(searcher.registryLoads(), 1u);

    write({tool("alpha", "sync"), tool("beta", "sync")});  // replaced: new inode
    EXPECT_EQ(searcher.search("sync").hits.size(), 2u);
    EXPECT_EQ(searcher.registryLoads(), 2u);

    // The file has not changed since the last search, so only the explicit call can account for
    // the third load.
    searcher.invalidateCache();
    EXPECT_EQ(searcher.search("sync").hits.size(), 2u);
    EXPECT_EQ(searcher.registryLoads(), 3u);

    // A failed load leaves the cache as it was: once the registry is back under the stamp
    // that was cached, the search answers without loading it again. The registry path is
    // a link, so the good file keeps its stamp while the link points elsewhere.
    const std::string good = home.file("good.json");
    const std::string broken = home.file("broken.json");
    std::filesystem::rename(path, good);
    std::filesystem::create_symlink(good, path);
    EXPECT_EQ(searcher.search("sync").hits.size(), 2u);
    EXPECT_EQ(searcher.registryLoads(), 3u) << "the same file under a link: still cached";
    TestSupport::writeTestFile(broken, "{");
    // `create_symlink` fails if the path exists, so the old link has to go first. Removing it
    // leaves good.json and its stamp untouched.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(broken, path);
    EXPECT_EQ(searcher.search("sync").status, CapabilitySearchStatus::registryMissing);
    // The attempt that failed is counted too, which makes this the fourth load.
    EXPECT_EQ(searcher.registryLoads(), 4u);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(good, path);
    EXPECT_EQ(searcher.search("sync").hits.size(), 2u);
    EXPECT_EQ(searcher.registryLoads(), 4u) << "the failed load dropped the cache";
}

TEST(CapabilitySearchResultTest, JsonRoundTripWithAndWithoutModificationTime)
{
    const CapabilitySearchHit hit{"alpha", "/bin/alpha", "2", {{"run", "Run it", true}},
                                  {{"purpose", "run", "Run things"}}, 12};
    // The fraction .125 is exact in binary, as is the duration 0.25, so the results can be
    // compared for equality after the trip through text.
    for (const std::optional<double> mTime : {std::optional<double>(1780000000.125), std::optional<double>()}) {
        const CapabilitySearchResult result(CapabilitySearchStatus::partialMatches, "m", "q", {"Q"}, {hit}, 3, 0.25,
                                            {"/r.json", mTime});
        const PlatformKit::JsonValue json = result.toJson();
        // An absent time is left out of the object and not written as null.
        EXPECT_EQ(json.contains("registryMTime"), mTime.has_value());
        EXPECT_EQ(json.begin().key(), "status");
        EXPECT_EQ(json["status"], "partialMatches");
        const auto back = CapabilitySearchResult::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(json)));
        EXPECT_EQ(back, result);
    }
    nlohmann::json bad = nlohmann::json::parse(PlatformKit::writeJson(CapabilitySearchResult().toJson()));
    // An unknown status and a missing one are both decoding errors. Neither falls back to a
    // default.
    bad["status"] = "fine";
    EXPECT_THROW((void)CapabilitySearchResult::fromJson(bad), PlatformKit::JsonDecodeError);
    bad.erase("status");
    EXPECT_THROW((void)CapabilitySearchResult::fromJson(bad), PlatformKit::JsonDecodeError);
}
