/*
 * Checks the pre-ship report as a plain value: the summary line it prints, the JSON it writes and
 * the JSON it accepts. Reports are built by hand, so no tool is looked up or run here. One report
 * is written to text, compared with an exact string and read back as an equal value. A valid
 * document is then damaged in one place at a time to show that decoding refuses it.
 */
#include "DorvaleCore/PreShipValidationReport.h"

#include "PlatformKit/JsonDecodeError.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

const PlatformKit::JsonWriteOptions compact{.pretty = false, .sortedKeys = false, .escapeSlashes = false};

PreShipGate gate(std::string status, bool blocking)
{
    // Braced initialisers run from left to right, so the key is built from status before status is
    // moved from.
    return PreShipGate{"k." + status, "Title", "qa", std::move(status), "sum", "det", blocking};
}

TEST(PreShipRecordsTest, SummaryLineCountsSkipAsPassAndBlockingNonPasses)
{
    // A gate counts as passed on pass or skip, and as blocking only if it is flagged and has not
    // passed. In the second row pass and skip give 2 of 4, and the flagged warn is the one
    // blocker, since the fail is not flagged. The third row shows that canShip is printed as
    // stored, not worked out from the gates.
    const struct {
        std::vector<PreShipGate> gates;
        bool canShip;
        const char* expected;
    } cases[] = {
        {{}, true, "gates 0/0 pass \u00b7 blocking=0 \u00b7 canShip=true"},
        {{gate("pass", true), gate("skip", true), gate("warn", true), gate("fail", false)},
         false,
         "gates 2/4 pass \u00b7 blocking=1 \u00b7 canShip=false"},
        {{gate("missing", true), gate("fail", true)}, true, "gates 0/2 pass \u00b7 blocking=2 \u00b7 canShip=true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        PreShipValidationReport report;
        report.gates = c.gates;
        report.canShip = c.canShip;
        EXPECT_EQ(report.summaryLine(), c.expected);
    }
    EXPECT_TRUE(gate("skip", true).ok());
    EXPECT_FALSE(gate("warn", false).ok());
}

TEST(PreShipRecordsTest, JsonKeepsFieldOrderAndRoundTrips)
{
    const InteropKit::DependencyProbe::Finding probed{"tool.probitt", "cli", "probitt", true, false, "missing",
                                                      "CLI not found"};
    PreShipValidationReport report{false, false, "2026-12-14T10:00:00Z", std::nullopt,
                                   {PreShipDepFinding::from(probed)}, {gate("fail", true)}, {"probitt"}};
    EXPECT_EQ(report.dependencyFindings[0].detail, "CLI not found");

    const std::string written = PlatformKit::writeJson(report.toJson(), compact);
    // Unsorted keys make this text depend on the order in which toJson adds them. The empty
    // monorepoRoot leaves out its key instead of writing null.
    EXPECT_EQ(written,
              R"({"ok":false,"canShip":false,"generatedAt":"2026-12-14T10:00:00Z","dependencyFindings":[{"id":"tool.probitt",)"
              R"("kind":"cli","ref":"probitt","required":true,"ok":false,"status":"missing","detail":"CLI not found"}],)"
              R"("gates":[{"key":"k.fail","title":"Title","tool":"qa","status":"fail","summary":"sum","detail":"det",)"
              R"("blocking":true}],"missingRequiredTools":["probitt"]})");
    EXPECT_EQ(PreShipValidationReport::fromJson(PlatformKit::parseJson(written)), report);

    report.monorepoRoot = "/src/mono";
    EXPECT_EQ(PreShipValidationReport::fromJson(report.toJson()), report);
    auto withNull = report.toJson();
    // Reading is wider than writing here: an explicit null means the same as an absent key.
    withNull["monorepoRoot"] = nullptr;
    EXPECT_EQ(PreShipValidationReport::fromJson(withNull).monorepoRoot, std::nullopt);
}

TEST(PreShipRecordsTest, DecodingIsStrict)
{
    // The one gate is needed because the first two changes below reach into gates[0].
    const auto valid = PlatformKit::parseJson(PlatformKit::writeJson(
        PreShipValidationReport{true, true, "t", std::nullopt, {}, {gate("pass", true)}, {}}.toJson()));
    const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> breaks{
        {"gate without blocking", [](nlohmann::json& j) { j["gates"][0].erase("blocking"); }},
        {"blocking as text", [](nlohmann::json& j) { j["gates"][0]["blocking"] = "true"; }},
        {"no canShip", [](nlohmann::json& j) { j.erase("canShip"); }},
        {"root as number", [](nlohmann::json& j) { j["monorepoRoot"] = 3; }},
        {"tools not strings", [](nlohmann::json& j) { j["missingRequiredTools"] = {1}; }},
        {"finding without detail",
         [](nlohmann::json& j) {
             // The other six keys are present, so only the absent detail can cause the throw.
             j["dependencyFindings"] = {{{"id", "a"}, {"kind", "cli"}, {"ref", "a"}, {"required", true},
                                         {"ok", true}, {"status", "present"}}};
         }},
    };
    // Without this check the throws below would prove nothing, as the starting document might be
    // refused too.
    EXPECT_NO_THROW((void)PreShipValidationReport::fromJson(valid));
    for (const auto& [name, change] : breaks) {
        SCOPED_TRACE(name);
        // A fresh copy for each change keeps one damage from hiding the next.
        nlohmann::json broken = valid;
        change(broken);
        EXPECT_THROW((void)PreShipValidationReport::fromJson(broken), PlatformKit::JsonDecodeError);
    }
}

}  // namespace
