/*
 * Checks how a source stamp is read from an application's property list and turned into a warning.
 * A stamp comes from a dictionary, a file or an opened bundle; the warning joins it with an
 * optional lineage and a threshold and gives either text or nothing. The report adds an
 * environment switch and passes the text to a writer or to standard error. Expected messages are
 * put together from shared constants, so any change of wording has to be made here too.
 */
#include "FreshnessKit/InstallStampFreshness.h"

#include "PlatformKit/PropertyList.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FreshnessKit;
using InstallStampFreshness::Lineage;
using InstallStampFreshness::Stamp;

namespace {

// The header and the footer contain the tool name "ordwin", so every call that expects them must
// pass that same name.
const std::string header = "⚠ ordwin 설치본이 정본과 다릅니다 — 이 출력의 판단 근거가 낡았을 수 있습니다.";
const std::string footer = "  고치기: ordwin install <앱디렉터리>  (정본 워크트리에서)";
const std::string dirtyLine = "  · 커밋 안 된 변경 위에서 빌드됨 — 이 바이너리의 소스를 재현할 수 없다";

}  // namespace

TEST(InstallStampFreshnessTest, ReadsTheStampKeys)
{
    // Values of the wrong type or with empty text are treated as absent, not as errors. The dirty
    // mark accepts a boolean or exactly "1" or "true"; "TRUE", "yes" and the number 1 leave it
    // unset.
    const struct {
        const char* name;
        nlohmann::json info;
        // Filled by position: commit, branch, dirty mark, root, directory.
        Stamp expected;
    } cases[] = {
        {"empty", nlohmann::json::object(), {}},
        {"all keys", {{"TASourceCommit", "abc"}, {"TASourceBranch", "feat"}, {"TASourceDirty", true},
                      {"TASourceRoot", "/m"}, {"TASourceDirectory", "apps/x"}},
         {"abc", "feat", true, "/m", "apps/x"}},
        {"empty commit is absent", {{"TASourceCommit", ""}, {"TASourceBranch", 3}}, {}},
        {"dirty text 1", {{"TASourceDirty", "1"}}, {std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}},
        {"dirty text true", {{"TASourceDirty", "true"}}, {std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}},
        {"dirty text TRUE", {{"TASourceDirty", "TRUE"}}, {}},
        {"dirty text yes", {{"TASourceDirty", "yes"}}, {}},
        {"dirty number", {{"TASourceDirty", 1}}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Stamp::fromInfoDictionary(testCase.info), testCase.expected);
    }
}

TEST(InstallStampFreshnessTest, ReadsPropertyListsAndBundles)
{
    TestSupport::TempHome home;
    // Written in the binary format, while the array file below uses the default one. The extra
    // CFBundleName key has no influence on the stamp.
    PlatformKit::writePropertyList(home.file("T.app/Contents/Info.plist"),
                                   {{"TASourceCommit", "abc"}, {"TASourceDirty", true}, {"CFBundleName", "T"}},
                                   PlatformKit::PropertyListFormat::binary);
    const Stamp expected{"abc", std::nullopt, true, std::nullopt, std::nullopt};
    EXPECT_EQ(Stamp::fromInfoPlist(home.file("T.app/Contents/Info.plist")), expected);
    EXPECT_EQ(Stamp::fromInfoPlist(home.file("missing.plist")), std::nullopt);
    PlatformKit::writePropertyList(home.file("array.plist"), nlohmann::json::array({"a"}));
    // This list can be read, but its root is not a dictionary, so the result is no stamp at all
    // instead of an empty one.
    EXPECT_EQ(Stamp::fromInfoPlist(home.file("array.plist")), std::nullopt);
    const auto bundle = LocalizationKit::Bundle::open(home.file("T.app"));
    // ASSERT ends the test here, because the next line dereferences the bundle.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(Stamp::fromRunningBundle(*bundle), expected);
}

TEST(InstallStampFreshnessTest, WarningTable)
{
    const Stamp dirtyCommit{"abc", std::nullopt, true, std::nullopt, std::nullopt};
    const Stamp branchOnly{std::nullopt, "feat/x", false, std::nullopt, std::nullopt};
    const Stamp cleanCommit{"abc", std::nullopt, false, std::nullopt, std::nullopt};
    // A stamp with neither commit nor branch gives no warning, even when it is dirty and 99
    // commits behind. Otherwise the reasons come in a fixed order: dirty, not merged, behind. A
    // lineage without a count adds no line about being behind.
    const struct {
        const char* name;
        Stamp stamp;
        std::optional<Lineage> lineage;
        std::optional<std::string> expected;
    } cases[] = {
        {"dirty, no lineage", dirtyCommit, std::nullopt, header + "\n" + dirtyLine + "\n" + footer},
        {"branch only, not merged", branchOnly, Lineage{false, std::nullopt},
         header + "\n  · main 에 머지되지 않은 브랜치 소스로 설치됨 (feat/x)\n" + footer},
        {"unstamped even when dirty", {std::nullopt, std::nullopt, true, "/m", std::nullopt}, Lineage{false, 99},
         std::nullopt},
        {"behind by the threshold", cleanCommit, Lineage{true, 30}, std::nullopt},
        {"behind past the threshold", cleanCommit, Lineage{true, 31},
         header + "\n  · 정본보다 31커밋 뒤처진 소스로 설치됨\n" + footer},
        {"merged and current", cleanCommit, Lineage{true, 0}, std::nullopt},
        {"every reason in order", {"abc", "b", true, std::nullopt, std::nullopt}, Lineage{false, 40},
         header + "\n" + dirtyLine + "\n  · main 에 머지되지 않은 브랜치 소스로 설치됨 (b)\n"
             + "  · 정본보다 40커밋 뒤처진 소스로 설치됨\n" + footer},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The threshold is 30 and must be exceeded: 30 commits behind stays silent, 31 warns.
        EXPECT_EQ(InstallStampFreshness::warning("ordwin", testCase.stamp, testCase.lineage, 30), testCase.expected);
    }
}

TEST(InstallStampFreshnessTest, ReportIsSilencedOnlyByZeroOrOff)
{
    const Stamp dirty{"abc", std::nullopt, true, std::nullopt, std::nullopt};
    const std::string expected = header + "\n" + dirtyLine + "\n" + footer;
    // "off" matches in any case, but the value is not trimmed, so " 0" still speaks. An empty or
    // unset variable speaks as well.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"0", false}, {"off", false}, {"OFF", false}, {"oFf", false},
        {"1", true},  {"on", true},   {"", true},     {" 0", true}, {std::nullopt, true},
    };
    for (const auto& [setting, speaks] : cases) {
        SCOPED_TRACE(setting.value_or("(unset)"));
        // The settings are passed as a map, so the test does not have to change the variables of
        // its own process.
        PlatformKit::EnvironmentMap environment = {{"HOME", "/h"}};
        if (setting) {
            environment["AGENT_TOOL_FRESHNESS"] = *setting;
        }
        std::vector<std::string> written;
        const auto result = InstallStampFreshness::reportToStandardError(
            "ordwin", dirty, std::nullopt, environment, [&](const std::string& text) { written.push_back(text); });
        if (speaks) {
            EXPECT_EQ(result, expected);
            // One single write, with the same text as the return value and no newline at its end.
            EXPECT_EQ(written, std::vector<std::string>{expected});
        } else {
            EXPECT_EQ(result, std::nullopt);
            // Silencing stops both the writer call and the returned text.
            EXPECT_TRUE(written.empty());
        }
    }
}

TEST(InstallStampFreshnessTest, ReportWithoutAWriterGoesToStandardError)
{
    const Stamp dirty{"abc", std::nullopt, true, std::nullopt, std::nullopt};
    testing::internal::CaptureStderr();
    // An empty writer selects standard error, where a newline is added; the returned text stays
    // without it.
    const auto result = InstallStampFreshness::reportToStandardError("ordwin", dirty, std::nullopt, {}, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), header + "\n" + dirtyLine + "\n" + footer + "\n");
    EXPECT_EQ(result, header + "\n" + dirtyLine + "\n" + footer);
}
