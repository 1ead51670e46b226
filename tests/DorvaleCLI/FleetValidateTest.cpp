// The developer commands against the built tool, with VARN_DEV on, a temporary monorepo
// and a fake build tool in ~/.local/bin.

#include "ToolProcess.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <sstream>

using namespace DorvaleCLITest;

namespace {

class FleetValidateTest : public ToolTest {
protected:
    FleetValidateTest()
    {
        env["VARN_DEV"] = "1";
    }

    void installFakeOrdwin(int status)
    {
        TestSupport::writeTestFile(home.file(".local/bin/ordwin"),
                                   "#!/bin/sh\necho \"args: $*\"\necho \"to stderr\" >&2\nexit " + std::to_string(status) + "\n",
                                   0755);
    }

    void makeMonorepo(int apps)
    {
        for (int index = 1; index <= apps; ++index) {
            char id[16];
            std::snprintf(id, sizeof id, "app%02d", index);
            TestSupport::writeTestFile(home.file(std::string("mono/apps/") + id + "/CMakeLists.txt"), "project(x)\n");
        }
        env["TARKO_APP_MONO"] = home.file("mono");
    }
};

const std::string devUsage = usageText() + developerSection();

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

}  // namespace

TEST_F(FleetValidateTest, RolloutHandOffPassesArgumentsAndStatusThrough)
{
    const std::string refusal = "error: fleet update --all 은 Dorvale 가 373 install 을 fork 하지 않는다. "
                                "Run \"ordwin rollout\" instead (ordwin owns the fleet rollout).\n";
    expectCases({
        {{"fleet", "update", "--stale-only"}, devUsage,
         "error: The build tool ordwin was not found. Install it in ~/.local/bin or /Applications/Ordwin.app.\n", 64},
        {{"fleet", "update", "--all"}, "", refusal, 64},
        {{"apps", "update", "--all", "--stale-only"}, "", refusal, 64},
        {{"fleet", "upgrade", "--whatever"}, devUsage, "error: unknown fleet subcommand\n", 64},
        {{"fleet", "reveal"}, devUsage, "error: fleet reveal requires <id>\n", 64},
        {{"fleet", "--stale-only", "update"}, devUsage, "error: fleet update requires <id>\n", 64},
        {{"fleet", "install", "x", "--config"}, devUsage, "error: --config requires a value\n", 64},
        {{"fleet", "list", "--all"}, devUsage, "error: unknown option(s): --all\n", 64},
    });
    installFakeOrdwin(7);
    expectCases({
        {{"fleet", "update", "--stale-only", "--json", "--dry-run"}, "args: rollout --stale-only --dry-run --json\n",
         "to stderr\n", 7},
        {{"apps", "update", "some-id", "--stale-only"}, "args: rollout --stale-only\n", "to stderr\n", 7},
    });
    installFakeOrdwin(0);
    EXPECT_EQ(run({"fleet", "update", "--stale-only"}).status, 0);
}

TEST_F(FleetValidateTest, FleetListShowsFiftyAppsThenTheRest)
{
    makeMonorepo(51);
    ToolRun result = run({"fleet"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 52u) << result.out;
    EXPECT_TRUE(shown[0].starts_with("fleet apps installed=0/51 ")) << shown[0];
    EXPECT_TRUE(shown[1].starts_with("  app01\t—\t")) << shown[1];
    EXPECT_TRUE(shown[50].starts_with("  app50\t—\t")) << shown[50];
    EXPECT_EQ(shown[51], "  … +1 more");

    result = run({"apps", "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(PlatformKit::parseJson(result.out).at("apps").size(), 51u);

    std::filesystem::remove_all(home.file("mono/apps/app51"));
    shown = lines(run({"fleet", "list"}).out);
    EXPECT_EQ(shown.size(), 51u);
    EXPECT_EQ(shown.back().find("more"), std::string::npos);
}

TEST_F(FleetValidateTest, ValidatePrintsGatesAndExitsByCanShip)
{
    const ToolRun json = run({"validate", "--json"});
    EXPECT_EQ(json.status, 0) << "JSON output exits 0 whatever the report says";
    const nlohmann::json report = PlatformKit::parseJson(json.out);
    const bool canShip = report.at("canShip").get<bool>();

    const ToolRun text = run({"validate", "ignored-word"});
    EXPECT_EQ(text.status, canShip ? 0 : 1);
    const std::vector<std::string> shown = lines(text.out);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_TRUE(shown[0].starts_with("validate gates ")) << shown[0];
    EXPECT_EQ(shown[1], "  root=—");
    std::size_t line = report.at("missingRequiredTools").empty() ? 2 : 3;
    ASSERT_EQ(shown.size(), line + 2 * report.at("gates").size());
    for (const auto& gate : report.at("gates")) {
        const std::string status = gate.at("status");
        const std::string mark = status == "pass"                          ? "✓"
                                 : status == "fail" || status == "missing" ? "✗"
                                 : status == "warn"                        ? "!"
                                                                           : "·";
        EXPECT_EQ(shown[line], "  " + mark + " [" + status + "] " + gate.at("key").get<std::string>() + " — " +
                                   gate.at("title").get<std::string>() + (gate.at("blocking").get<bool>() ? " [BLOCK]" : ""));
        EXPECT_EQ(shown[line + 1], "      " + gate.at("summary").get<std::string>());
        line += 2;
    }
    expectCases({{{"validate", "install-deps", "--json"}, devUsage, "error: unknown option(s): --json\n", 64}});
    const ToolRun install = run({"validate", "--json", "install-deps"});
    EXPECT_EQ(install.status, canShip ? 0 : 1);
    ASSERT_FALSE(install.out.empty());
    EXPECT_TRUE(lines(install.out).back().starts_with("gates ")) << install.out;
}
