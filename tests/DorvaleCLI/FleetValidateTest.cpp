// The developer commands against the built tool, with VARN_DEV on, a temporary monorepo
// and a fake build tool in ~/.local/bin.

#include "ToolProcess.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <filesystem>
#include <sstream>

using namespace DorvaleCLITest;

namespace {

// Runs the developer commands of the built tool and compares output, error text and status. Shell
// scripts in the temporary home's .local/bin play the outside tools, and what they print and exit
// with decides what the tool reports. The tests write, replace or remove these scripts and the
// monorepo between runs. Since they stay in place from one step to the next, the steps of a test
// build on each other and cannot be reordered.
class FleetValidateTest : public ToolTest {
protected:
    FleetValidateTest()
    {
        setEnv("VARN_DEV", "1");
    }

    // Writes to both output streams and exits with the given status, so one run shows whether all
    // three come through. A later call replaces the script.
    void installFakeOrdwin(int status)
    {
        TestSupport::writeTestFile(home.file(".local/bin/ordwin"),
                                   "#!/bin/sh\necho \"args: $*\"\necho \"to stderr\" >&2\nexit " + std::to_string(status) + "\n",
                                   0755);
    }

    // Makes apps/app01, apps/app02 and so on, each with a CMakeLists.txt and nothing else, which
    // is enough to be counted as an app.
    void makeMonorepo(int apps)
    {
        for (int index = 1; index <= apps; ++index) {
            char id[16];
            // The leading zero keeps the names in numeric order when they are sorted as text,
            // app09 before app10.
            std::snprintf(id, sizeof id, "app%02d", index);
            TestSupport::writeTestFile(home.file(std::string("mono/apps/") + id + "/CMakeLists.txt"), "project(x)\n");
        }
        // Set here and not in the constructor, so a test without a monorepo leaves it unset; the
        // validate reports below then show no root.
        env["TARKO_APP_MONO"] = home.file("mono");
    }
};

// What the tool prints to standard output beside a usage error while VARN_DEV is on.
const std::string devUsage = usageText() + developerSection();

// A final line break adds no empty entry: "a\nb\n" gives two lines, so the counts in the tests are
// those of the lines a user sees.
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
    // The fake ordwin is not installed yet. Only the first row gets as far as looking for it; the
    // others are refused for their words. --stale-only has to follow `update`: placed before it,
    // the call is a plain update that lacks its id.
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
    // The tool's own statuses in these tests are 0, 1 and 64, so a 7 can only have come from the
    // script.
    installFakeOrdwin(7);
    // The arguments are rebuilt and not copied: --json was typed before --dry-run but is handed
    // over after it, and some-id is dropped because --stale-only makes the call a rollout.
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
    // One more than the fifty that are shown, so a heading, fifty rows and the closing line make
    // 52 lines.
    makeMonorepo(51);
    ToolRun result = run({"fleet"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 52u) << result.out;
    EXPECT_TRUE(shown[0].starts_with("fleet apps installed=0/51 ")) << shown[0];
    EXPECT_TRUE(shown[1].starts_with("  app01\t—\t")) << shown[1];
    EXPECT_TRUE(shown[50].starts_with("  app50\t—\t")) << shown[50];
    EXPECT_EQ(shown[51], "  … +1 more");

    // The limit is for the text alone; the JSON carries all 51.
    result = run({"apps", "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(PlatformKit::parseJson(result.out).at("apps").size(), 51u);

    // With exactly fifty left, the heading and the rows make 51 lines and the closing line goes
    // away.
    std::filesystem::remove_all(home.file("mono/apps/app51"));
    shown = lines(run({"fleet", "list"}).out);
    EXPECT_EQ(shown.size(), 51u);
    EXPECT_EQ(shown.back().find("more"), std::string::npos);
}

TEST_F(FleetValidateTest, ValidatePrintsGatesAndExitsByCanShip)
{
    // The developer tools as fakes in ~/.local/bin; nothing else on this machine bears their names.
    const auto tool = [this](const std::string& name, const std::string& output, int status) {
        // The output is put between single quotes in the script, so it must not contain one
        // itself.
        TestSupport::writeTestFile(home.file(".local/bin/" + name),
                                   "#!/bin/sh\necho '" + output + "'\nexit " + std::to_string(status) + "\n", 0755);
    };
    // The block mark is separate from the status: the warn gates in these reports go without it,
    // the fail and missing ones carry it.
    const auto gate = [](const std::string& mark, const std::string& status, const std::string& key,
                         const std::string& title, const std::string& summary, bool block) {
        return "  " + mark + " [" + status + "] " + key + " — " + title + (block ? " [BLOCK]" : "") + "\n      " +
               summary + "\n";
    };
    const std::string installed = "Installed";
    const std::string optionalMissing = "Optional tool missing (recommended).";
    const std::string ordwinGates = gate("✓", "pass", "dep.tool.ordwin", "ordwin installed", installed, false);
    // A missing optional tool only warns, and its readiness is not reported: ux.ready, the check
    // of sentrel, is absent from the first report.
    const std::string optionalGates =
        gate("!", "warn", "dep.tool.sentrel", "sentrel installed", optionalMissing, false) +
        gate("!", "warn", "dep.tool.pruvo", "pruvo installed", optionalMissing, false);
    const std::string ordwinReady = gate("✓", "pass", "ordwin.ready", "ordwin ready", "ordwin answers.", false);
    const std::string qaReady = gate("✓", "pass", "qa.ready", "QA (probitt) ready", "probitt answers.", false);
    const std::string handOff =
        gate("✓", "pass", "handoff.ordwin-ui", "Hand-off to the ordwin UI", "Ready — ship from ordwin.", false);

    // probitt answers only through its help text's word; mendle's answer lacks "scan".
    installFakeOrdwin(0);
    tool("probitt", "usage: probitt verify|audit", 2);
    tool("mendle", "mendle: broken", 3);
    // Nine gates: five tools, three readiness checks and the hand-off. Two warn and doctor.ready
    // fails, so 6 pass while only 1 blocks. mendle still counts as installed, since that gate does
    // not depend on its answer.
    expectCases({{{"validate", "ignored-word"},
                  "validate gates 6/9 pass · blocking=1 · canShip=false\n  root=—\n" + ordwinGates +
                      gate("✓", "pass", "dep.tool.probitt", "probitt installed", installed, false) +
                      gate("✓", "pass", "dep.tool.mendle", "mendle installed", installed, false) + optionalGates +
                      ordwinReady + qaReady +
                      gate("✗", "fail", "doctor.ready", "Doctor (mendle) ready", "The tool does not answer.", true) +
                      handOff,
                  "", 1}});

    // Every tool present and answering: nothing blocks.
    tool("mendle", "ok", 0);
    // sentrel passes with status 1 because of the word it prints, whereas mendle above passes with
    // status 0 although "ok" does not contain "scan".
    tool("sentrel", "commands: assess", 1);
    tool("pruvo", "", 0);
    // With sentrel present ux.ready joins the report, which makes ten gates; pruvo adds no
    // readiness check.
    expectCases({{{"validate"},
                  "validate gates 10/10 pass · blocking=0 · canShip=true\n  root=—\n" + ordwinGates +
                      gate("✓", "pass", "dep.tool.probitt", "probitt installed", installed, false) +
                      gate("✓", "pass", "dep.tool.mendle", "mendle installed", installed, false) +
                      gate("✓", "pass", "dep.tool.sentrel", "sentrel installed", installed, false) +
                      gate("✓", "pass", "dep.tool.pruvo", "pruvo installed", installed, false) + ordwinReady + qaReady +
                      gate("✓", "pass", "doctor.ready", "Doctor (mendle) ready", "mendle answers.", false) +
                      gate("✓", "pass", "ux.ready", "UX (sentrel) ready", "sentrel answers.", false) + handOff,
                  "", 0}});

    // A required tool missing: named, blocking, its readiness check not run, the hand-off waits.
    std::filesystem::remove(home.file(".local/bin/probitt"));
    // Without probitt, qa.ready drops out and nine of the ten gates remain. The tool's own gate
    // blocks and the hand-off merely warns, so 7 pass.
    const std::string missingReport =
        "validate gates 7/9 pass · blocking=1 · canShip=false\n  root=—\n  missing: probitt\n" + ordwinGates +
        gate("✗", "missing", "dep.tool.probitt", "probitt installed", "Required tool missing — shipping is blocked.", true) +
        gate("✓", "pass", "dep.tool.mendle", "mendle installed", installed, false) +
        gate("✓", "pass", "dep.tool.sentrel", "sentrel installed", installed, false) +
        gate("✓", "pass", "dep.tool.pruvo", "pruvo installed", installed, false) + ordwinReady +
        gate("✓", "pass", "doctor.ready", "Doctor (mendle) ready", "mendle answers.", false) +
        gate("✓", "pass", "ux.ready", "UX (sentrel) ready", "sentrel answers.", false) +
        gate("!", "warn", "handoff.ordwin-ui", "Hand-off to the ordwin UI", "Install the required tools first.", false);
    expectCases({{{"validate"}, missingReport, "", 1}});

    // The state is the one that just gave status 1 as text, so a caller reading JSON has to look
    // at canShip and not at the status.
    const ToolRun json = run({"validate", "--json"});
    EXPECT_EQ(json.status, 0) << "JSON output exits 0 whatever the report says";
    const nlohmann::json report = PlatformKit::parseJson(json.out);
    EXPECT_EQ(report.at("canShip"), false);
    EXPECT_EQ(report.at("missingRequiredTools"), nlohmann::json::array({"probitt"}));
    EXPECT_EQ(report.at("gates").size(), 9u);

    // install-deps has the build tool ship the missing one, then validates again; the fake
    // ordwin only echoes, so probitt is still missing.
    expectCases({{{"validate", "install-deps", "--json"}, devUsage, "error: unknown option(s): --json\n", 64}});
    // Placed before install-deps the flag is let through, yet the answer stays plain text. The
    // ship line shows the script's standard error after its output. Its exit=0 does not settle the
    // result: the validation that follows does, hence status 1.
    expectCases({{{"validate", "--json", "install-deps"},
                  "ship probitt-tarko exit=0 args: ship probitt-tarko release --no-launch --no-notarize --skip-tests\n"
                  "to stderr\n\n"
                  "gates 7/9 pass · blocking=1 · canShip=false\n",
                  "", 1}});
}
