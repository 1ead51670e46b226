/*
 * Checks the stale-install index, a JSON file that maps tool names to the reason their installed
 * copy is stale, and the banner built from it. write replaces the file, clear takes one tool out
 * of it, and readSnapshot and reason look into it; warnIfStale turns a listed tool into text for a
 * callback, which printToStderr sends to stderr. The tests build a TempHome first and work on
 * paths below it, so the index path is passed in rather than taken from the real state folder. A
 * missing or malformed index is expected to mean silence or no value, not an exception.
 */
#include "InstallHealthKit/StaleInstallIndex.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace InstallHealthKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// Two tools are listed so that clearing one can be seen to leave the other. The clear test also
// compares the file with this text byte for byte, so a rewrite that changed the spacing would
// show.
const std::string validIndex = R"({"updatedAt": "2025-01-02T03:04:05Z", "stale": {"ordwin": "소스가 3일 앞섬", "other": "x"}})";

// Both lines arrive in a single callback call, and each ends with its own newline. The reason from
// the index follows the dash on the first line.
const std::string ordwinBanner = "⚠ ordwin: 설치본이 소스보다 낡았습니다 — 소스가 3일 앞섬\n"
                                 "  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n";

// One row of the banner table: the index on disk, the arguments of warnIfStale and the texts its
// callback should receive.
struct BannerCase {
    std::string name;
    std::optional<std::string> index;  ///< absent: no file
    // Absent means the name comes from the command line. An empty string counts as given, so it
    // does not fall back to the program path and finds nothing.
    std::optional<std::string> toolName;
    // The first element is the program path, whose last part serves as the name; --json is looked
    // for among the arguments.
    std::vector<std::string> commandLine;
    PlatformKit::EnvironmentMap environment;
    bool quietWhenJSON = true;
    // One element per callback call; an empty list means the callback must not run.
    std::vector<std::string> expected;
};

}  // namespace

TEST(StaleInstallIndexTest, BannerOnlyWhenTheIndexListsTheTool)
{
    // The path /usr/local/bin/ordwin is cut to ordwin before the lookup, but the same path as a
    // given name is not cut and so matches no entry. The index is read as a whole: without
    // updatedAt, or with a number as the reason, ordwin stays silent although it is listed.
    const std::vector<BannerCase> cases = {
        {"listed by program path", validIndex, std::nullopt, {"/usr/local/bin/ordwin", "status"}, {}, true, {ordwinBanner}},
        {"listed by given name", validIndex, "ordwin", {}, {}, true, {ordwinBanner}},
        {"the given name wins over the path", validIndex, "ordwin", {"/bin/unlisted"}, {}, true, {ordwinBanner}},
        {"not listed", validIndex, std::nullopt, {"/bin/unlisted"}, {}, true, {}},
        {"silenced by the environment, any value", validIndex, std::nullopt, {"ordwin"}, {{"TARKO_APP_NO_STALE_BANNER", ""}},
         true, {}},
        {"quiet for JSON output", validIndex, std::nullopt, {"ordwin", "list", "--json"}, {}, true, {}},
        {"JSON output without the quiet rule", validIndex, std::nullopt, {"ordwin", "--json"}, {}, false, {ordwinBanner}},
        {"no name and no command line", validIndex, std::nullopt, {}, {}, true, {}},
        {"empty name", validIndex, "", {"ordwin"}, {}, true, {}},
        {"no index file", std::nullopt, std::nullopt, {"ordwin"}, {}, true, {}},
        {"index is no JSON", "{not json", std::nullopt, {"ordwin"}, {}, true, {}},
        {"index without updatedAt", R"({"stale": {"ordwin": "r"}})", std::nullopt, {"ordwin"}, {}, true, {}},
        {"an empty reason still shows", R"({"updatedAt": "t", "stale": {"ordwin": ""}})", std::nullopt, {"ordwin"}, {}, true,
         {"⚠ ordwin: 설치본이 소스보다 낡았습니다 — \n  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n"}},
        {"a given path is looked up unchanged", validIndex, "/usr/local/bin/ordwin", {}, {}, true, {}},
        {"--json only as a whole argument", validIndex, std::nullopt, {"ordwin", "--jsonl", "--JSON"}, {}, true, {ordwinBanner}},
        {"a reason that is no text", R"({"updatedAt": "t", "stale": {"ordwin": 3}})", std::nullopt, {"ordwin"}, {}, true, {}},
        {"stale is no map", R"({"updatedAt": "t", "stale": ["ordwin"]})", std::nullopt, {"ordwin"}, {}, true, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh folder for every row, so the row without an index cannot find a file left by an
        // earlier one.
        TempHome home;
        const std::string indexPath = home.file("stale-index.json");
        if (testCase.index) {
            writeTestFile(indexPath, *testCase.index);
        }
        std::vector<std::string> emitted;
        StaleInstallIndex::warnIfStale(testCase.toolName, testCase.commandLine, testCase.environment, indexPath,
                                       testCase.quietWhenJSON, [&](const std::string& text) { emitted.push_back(text); });
        EXPECT_EQ(emitted, testCase.expected);
    }
}

TEST(StaleInstallIndexTest, IndexLiesUnderTheStateRoot)
{
    TempHome home;
    // Has to come before indexURL, which builds its result from this variable.
    home.setEnv("TARKO_APP_STATE_ROOT", home.file("state"));
    EXPECT_EQ(StaleInstallIndex::indexURL(), home.file("state/.agent-ops/install-stamps/stale-index.json"));
}

TEST(StaleInstallIndexTest, WriteKeepsTheLaterReasonAndReadsBack)
{
    TempHome home;
    const std::string indexPath = home.file("state/.agent-ops/install-stamps/stale-index.json");
    // The name ordwin comes twice, and the later pair must win. The test makes none of the folders
    // in the path, so write has to create them.
    StaleInstallIndex::write({{"ordwin", "first"}, {"vessra", "v/1"}, {"ordwin", "second"}}, indexPath);
    const auto snapshot = StaleInstallIndex::readSnapshot(indexPath);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->stale, (std::map<std::string, std::string>{{"ordwin", "second"}, {"vessra", "v/1"}}));
    EXPECT_TRUE(PlatformKit::parseISO8601(snapshot->updatedAt));
    // A fraction such as .000 would make it 24 characters.
    EXPECT_EQ(snapshot->updatedAt.size(), 20u);  // whole seconds, "Z"
    EXPECT_EQ(StaleInstallIndex::reason("ordwin", indexPath), "second");
    EXPECT_EQ(StaleInstallIndex::reason("other", indexPath), std::nullopt);
    const auto bytes = PlatformKit::readFile(indexPath);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find('\n'), std::string::npos);           // compact
    // The raw string holds a real backslash. The escape exists in the file alone: the snapshot
    // above already gave v/1 back.
    EXPECT_NE(bytes->find(R"("v\/1")"), std::string::npos);    // slashes escaped as the platform does

    // Writing no entries replaces the old map instead of merging with it, and leaves a readable
    // file with an empty map.
    StaleInstallIndex::write({}, indexPath);
    EXPECT_EQ(StaleInstallIndex::readSnapshot(indexPath)->stale.size(), 0u);
}

TEST(StaleInstallIndexTest, ClearRemovesOnlyAListedToolAndKeepsTheTime)
{
    TempHome home;
    const std::string indexPath = home.file("stale-index.json");
    writeTestFile(indexPath, validIndex);
    // A tool that is not listed must not cause a rewrite.
    StaleInstallIndex::clear("unlisted", indexPath);
    EXPECT_EQ(PlatformKit::readFile(indexPath), validIndex);  // byte for byte

    StaleInstallIndex::clear("ordwin", indexPath);
    const auto snapshot = StaleInstallIndex::readSnapshot(indexPath);
    ASSERT_TRUE(snapshot);
    // The time tells when the index was built, so taking out an entry must not renew it.
    EXPECT_EQ(snapshot->updatedAt, "2025-01-02T03:04:05Z");
    EXPECT_EQ(snapshot->stale, (std::map<std::string, std::string>{{"other", "x"}}));

    // Clearing in a missing file must not create one.
    StaleInstallIndex::clear("ordwin", home.file("missing.json"));
    EXPECT_FALSE(PlatformKit::fileExists(home.file("missing.json")));
    EXPECT_EQ(StaleInstallIndex::reason("ordwin", home.file("missing.json")), std::nullopt);
}

TEST(StaleInstallIndexTest, FailuresGiveOneLineAndKeepTheOldFile)
{
    TempHome home;
    // A plain file stands where the parent folder would be, so the folder cannot be made and write
    // must fail. It reports that on stderr and returns normally.
    writeTestFile(home.file("blocker"), "a file where the folder should be");
    testing::internal::CaptureStderr();
    StaleInstallIndex::write({{"ordwin", "r"}}, home.file("blocker/stale-index.json"));
    const std::string written = testing::internal::GetCapturedStderr();
    // rfind with position 0 is a prefix test. The text after the prefix is left open, as it
    // depends on the cause of the failure.
    EXPECT_EQ(written.rfind("stale-index 쓰기 실패(색인은 캐시, 정본은 스탬프+git): ", 0), 0u) << written;
    // One newline in all, and it is the last character, so the cause must not bring line breaks of
    // its own.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    EXPECT_EQ(written.back(), '\n');
}

TEST(StaleInstallIndexTest, PrintToStderrWritesWhatWarnIfStaleEmits)
{
    TempHome home;
    const std::string indexPath = home.file("stale-index.json");
    writeTestFile(indexPath, validIndex);
    std::string emitted;
    // Collects the text through the callback first, to compare it with what the stderr variant
    // prints for the same arguments.
    StaleInstallIndex::warnIfStale(std::nullopt, {"/x/ordwin"}, {}, indexPath, true,
                                   [&](const std::string& text) { emitted += text; });
    testing::internal::CaptureStderr();
    StaleInstallBanner::printToStderr(std::nullopt, {"/x/ordwin"}, {}, indexPath, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), emitted);
    EXPECT_EQ(emitted, ordwinBanner);
    // Reading the captured text ended the first capture, so a new one has to start here.
    testing::internal::CaptureStderr();
    StaleInstallBanner::printToStderr(std::nullopt, {"/x/ordwin", "--json"}, {}, indexPath, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
