#include "InstallHealthKit/StaleInstallIndex.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

const std::string validIndex = R"({"updatedAt": "2025-01-02T03:04:05Z", "stale": {"ordwin": "소스가 3일 앞섬", "other": "x"}})";

const std::string ordwinBanner = "⚠ ordwin: 설치본이 소스보다 낡았습니다 — 소스가 3일 앞섬\n"
                                 "  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n";

struct BannerCase {
    std::string name;
    std::optional<std::string> index;  ///< absent: no file
    std::optional<std::string> toolName;
    std::vector<std::string> commandLine;
    PlatformKit::EnvironmentMap environment;
    bool quietWhenJSON = true;
    std::vector<std::string> expected;
};

}  // namespace

TEST(StaleInstallIndexTest, BannerOnlyWhenTheIndexListsTheTool)
{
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
        {"a reason that is no text", R"({"updatedAt": "t", "stale": {"ordwin": 3}})", std::nullopt, {"ordwin"}, {}, true, {}},
        {"stale is no map", R"({"updatedAt": "t", "stale": ["ordwin"]})", std::nullopt, {"ordwin"}, {}, true, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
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
    home.setEnv("TARKO_APP_STATE_ROOT", home.file("state"));
    EXPECT_EQ(StaleInstallIndex::indexURL(), home.file("state/.agent-ops/install-stamps/stale-index.json"));
}
