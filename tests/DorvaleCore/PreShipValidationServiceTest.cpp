/*
 * Runs the pre-ship service against a temporary home and checks the gates it reports and the
 * shipping of missing tools. Bench hands the service two callbacks, one that finds a tool by name
 * and one that runs it; the second notes the call and returns an answer chosen by the test. The
 * run() method turns found tools into dependency gates and their answers into readiness gates. Its
 * report is then the input of installMissingDependencies(). The last test replaces both callbacks
 * and starts real processes.
 */
#include "DorvaleCore/PreShipValidation.h"
#include "DorvaleCore/PreShipValidationService.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A temporary home whose ~/.local/bin holds the named tools (copies of the fake tool),
// with PATH on an empty folder so no tool of the machine is found.
struct Bench {
    explicit Bench(const std::vector<std::string>& installed)
    {
        fs::create_directories(home.file("empty"));
        home.setEnv("PATH", home.file("empty"));
        fs::create_directories(home.file(".local/bin"));
        for (const std::string& name : installed) {
            fs::copy_file(FAKE_TOOL_PATH, home.file(".local/bin/" + name));
        }
    }

    // Both callbacks keep a pointer to this Bench, so the service must not be used after the Bench
    // is gone. The answer depends on the tool name alone, whatever the arguments are.
    [[nodiscard]] PreShipValidationService service(std::function<CommandKit::CommandResult(const std::string&)> answer)
    {
        return PreShipValidationService(
            [this](const std::string& word) -> std::optional<std::string> {
                const std::string path = home.file(".local/bin/" + word);
                return PlatformKit::isExecutableFile(path) ? std::optional(path) : std::nullopt;
            },
            [this, answer](const std::string& path, const Args& arguments) {
                // The folder is dropped from the path, so expected calls can be written without
                // the location of the temporary home.
                Args call{PlatformKit::lastPathComponent(path)};
                call.insert(call.end(), arguments.begin(), arguments.end());
                calls.push_back(call);
                return answer(call[0]);
            });
    }

    TestSupport::TempHome home;
    std::vector<Args> calls;
};

// The part of a gate that is compared as a whole list; summary and detail are checked singly where
// they matter.
struct GateView {
    std::string key;
    std::string status;
    bool blocking;
    bool operator==(const GateView&) const = default;
};
// Lets gtest print a failed comparison as text such as dep.tool.ordwin:missing:blocking.
std::ostream& operator<<(std::ostream& out, const GateView& gate)
{
    return out << gate.key << ":" << gate.status << (gate.blocking ? ":blocking" : "");
}

std::vector<GateView> view(const PreShipValidationReport& report)
{
    std::vector<GateView> gates;
    for (const auto& gate : report.gates) {
        gates.push_back({gate.key, gate.status, gate.blocking});
    }
    return gates;
}

// These five have a dependency gate in run(). The full table also lists lustrel and quennet, which
// get no gate even though lustrel is marked as required there.
const std::vector<std::string> allTools{"ordwin", "probitt", "mendle", "sentrel", "pruvo"};

TEST(PreShipValidationTest, TablesKeepTheirOrder)
{
    std::vector<std::string> ids;
    for (const auto& dependency : PreShipValidation::allToolDependencies()) {
        // The mark folds the required flag into the id, so one comparison below covers both order
        // and flag.
        ids.push_back(dependency.id + (dependency.required ? "!" : "?"));
        EXPECT_EQ(dependency.kind, "cli");
        // Keeps the two tables in step, since shipping a tool needs its folder name, which can
        // differ from the command: quennet ships from quennet-tarko.
        EXPECT_TRUE(PreShipValidation::shipDirsByCLI().contains(dependency.ref)) << dependency.ref;
    }
    EXPECT_EQ(ids, (Args{"tool.ordwin!", "tool.probitt!", "tool.mendle!", "tool.sentrel?", "tool.pruvo?",
                         "tool.lustrel!", "tool.quennet?"}));
    EXPECT_EQ(PreShipValidation::toolDependencies().size(), 5u);
    EXPECT_EQ(PreShipValidation::shipDirsByCLI().at("pruvo"), "pruvo");
    EXPECT_EQ(PreShipValidation::shipDirsByCLI().at("quennet"), "quennet-tarko");
}

TEST(PreShipValidationTest, NothingInstalledBlocksOnThreeMissingTools)
{
    Bench bench({});
    const auto service = bench.service([](const std::string&) { return CommandKit::CommandResult{}; });
    const auto report = service.run(std::nullopt);
    // With no tool found there is nothing to ask, so the readiness gates are absent rather than
    // failed. A missing required tool blocks, while a missing optional one only warns.
    EXPECT_EQ(view(report), (std::vector<GateView>{{"dep.tool.ordwin", "missing", true},
                                                   {"dep.tool.probitt", "missing", true},
                                                   {"dep.tool.mendle", "missing", true},
                                                   {"dep.tool.sentrel", "warn", false},
                                                   {"dep.tool.pruvo", "warn", false},
                                                   {"handoff.ordwin-ui", "warn", false}}));
    EXPECT_EQ(report.summaryLine(), "gates 0/6 pass · blocking=3 · canShip=false");
    EXPECT_EQ(report.missingRequiredTools, (Args{"ordwin", "probitt", "mendle"}));
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.monorepoRoot, std::nullopt);
    EXPECT_EQ(report.gates[0].title, format("PreShipValidation.title", {"ordwin"}));
    EXPECT_EQ(report.gates[0].summary, string("PreShipValidation.message"));
    EXPECT_EQ(report.gates[0].detail, "CLI not found");
    EXPECT_EQ(report.gates[3].summary, string("PreShipValidation.label"));
    EXPECT_EQ(report.gates[5].summary, string("PreShipValidation.message-9"));
    EXPECT_TRUE(PlatformKit::parseISO8601WholeSeconds(report.generatedAt)) << report.generatedAt;
    EXPECT_TRUE(bench.calls.empty());
    // Shipping goes through ordwin itself. Without it the result is a single line for the whole
    // request, not one for each of the three missing tools.
    EXPECT_EQ(service.installMissingDependencies(report), Args{"ordwin 없음 — 의존성 ship 불가"});
}

TEST(PreShipValidationTest, ToolsThatCannotRunBlockButNeverReadAsReady)
{
    Bench bench(allTools);
    // The tools are found, but each run ends with 127 and no useful text, which separates being
    // installed from being ready.
    const auto service = bench.service([](const std::string&) { return CommandKit::CommandResult{"", "no runner", 127}; });
    const auto report = service.run("/src/mono");
    // The dependency gates pass on the files alone. The same bad answer blocks for qa and doctor
    // but only warns for ordwin and ux.
    EXPECT_EQ(view(report), (std::vector<GateView>{{"dep.tool.ordwin", "pass", false},
                                                   {"dep.tool.probitt", "pass", false},
                                                   {"dep.tool.mendle", "pass", false},
                                                   {"dep.tool.sentrel", "pass", false},
                                                   {"dep.tool.pruvo", "pass", false},
                                                   {"ordwin.ready", "warn", false},
                                                   {"qa.ready", "fail", true},
                                                   {"doctor.ready", "fail", true},
                                                   {"ux.ready", "warn", false},
                                                   {"handoff.ordwin-ui", "pass", false}}));
    // The pruvo tool has a dependency gate but is not run, so five installed tools give four
    // calls, in the order of the readiness gates.
    EXPECT_EQ(bench.calls, (std::vector<Args>{{"ordwin", "version"}, {"probitt", "help"}, {"mendle", "help"}, {"sentrel", "help"}}));
    EXPECT_EQ(report.gates[5].detail, "no runner");
    EXPECT_EQ(report.gates[5].summary, string("PreShipValidation.label-2"));
    EXPECT_EQ(report.gates[0].summary, string("status.installed"));
    EXPECT_EQ(report.gates[0].detail, bench.home.file(".local/bin/ordwin"));
    EXPECT_FALSE(report.canShip);
    EXPECT_TRUE(report.missingRequiredTools.empty());
    EXPECT_EQ(report.monorepoRoot, "/src/mono");
    // Shipping is refused here although no tool is missing, so there is nothing to install.
    EXPECT_TRUE(service.installMissingDependencies(report).empty());
}

TEST(PreShipValidationTest, AnswersAreTheExitStatusOrTheExpectedWord)
{
    // An answer passes on exit 0, or on any exit if the text holds verify in exactly that case.
    // The detail joins both streams and keeps the first 200 characters: 450 a and 50 b make 500,
    // of which 200 a remain.
    const struct {
        const char* name;
        CommandKit::CommandResult answer;
        const char* status;
        std::string detail;
    } cases[] = {
        {"word despite exit 1", {"usage: verify …", "", 1}, "pass", "usage: verify …"},
        {"exit 0 and silent", {"", "", 0}, "pass", ""},
        {"neither", {"usage", "", 1}, "fail", "usage"},
        {"word in a different case", {"VERIFY", "", 2}, "fail", "VERIFY"},
        {"both streams", {"abc", "def", 1}, "fail", "abcdef"},
        {"long output", {std::string(450, 'a'), std::string(50, 'b'), 1}, "fail", std::string(200, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With probitt alone installed, its answer is what decides the qa.ready gate.
        Bench bench({"probitt"});
        const auto report = bench.service([&](const std::string&) { return c.answer; }).run(std::nullopt);
        const auto gate = std::find_if(report.gates.begin(), report.gates.end(),
                                       [](const PreShipGate& g) { return g.key == "qa.ready"; });
        // Ends the test if the gate is absent, because the next line reads through the iterator.
        ASSERT_NE(gate, report.gates.end());
        EXPECT_EQ(gate->status, c.status);
        EXPECT_EQ(gate->detail, c.detail);
        EXPECT_EQ(gate->blocking, std::string(c.status) != "pass");
        EXPECT_EQ(gate->summary, string(std::string(c.status) == "pass" ? "PreShipValidation.message-3" : "PreShipValidation.message-8"));
    }
}

TEST(PreShipValidationTest, InstallShipsEachMissingToolWithItsFolder)
{
    Bench bench({"ordwin"});
    // The parts add up to 150 + 2 + 48 = 200 characters but 204 bytes, as each Hangul syllable
    // takes three bytes in UTF-8. A limit counted in bytes would lose four x. The split at byte
    // 100 falls among the x, so the tail spans both streams without breaking a syllable.
    const std::string tail = std::string(150, 'x') + "한글" + std::string(48, 'y');
    const auto service = bench.service([&](const std::string&) {
        return CommandKit::CommandResult{std::string(300, 'o') + tail.substr(0, 100), tail.substr(100), 3};
    });
    PreShipValidationReport report;
    report.missingRequiredTools = {"probitt", "ghost", "mendle"};
    // Here the end of the output is kept, unlike in a gate detail, so the 300 o disappear. Exit
    // status 3 is reported and the loop goes on to the next tool.
    EXPECT_EQ(service.installMissingDependencies(report),
              (Args{"ship probitt-tarko exit=3 " + tail, format("PreShipValidation.string", {"ghost"}),
                    "ship mendle-tarko exit=3 " + tail}));
    // The unknown name ghost gets a message only: three names lead to two calls.
    EXPECT_EQ(bench.calls, (std::vector<Args>{{"ordwin", "ship", "probitt-tarko", "release", "--no-launch", "--no-notarize", "--skip-tests"},
                                              {"ordwin", "ship", "mendle-tarko", "release", "--no-launch", "--no-notarize", "--skip-tests"}}));
}

TEST(PreShipValidationTest, RealToolsThatAnswerLetShippingGoAhead)
{
    Bench bench(allTools);
    const std::string script = bench.home.file("script");
    TestSupport::writeTestFile(script + "/help.out", "commands: verify scan assess\n");
    // Since help exits with 1, the gates that ask for help can pass only through the words in its
    // text.
    TestSupport::writeTestFile(script + "/help.code", "1");
    TestSupport::writeTestFile(script + "/version.out", "ordwin 3.1\n");
    bench.home.setEnv("FAKE_TOOL_SCRIPT", script);
    // Captured by reference in the service's second callback, so it has to be declared first and
    // outlive the service.
    CommandKit::ProcessCommandRunner runner;
    // This finder returns a path without looking whether the file exists; it relies on Bench
    // having copied the tools there.
    const PreShipValidationService service(
        [&](const std::string& word) -> std::optional<std::string> { return bench.home.file(".local/bin/" + word); },
        [&](const std::string& path, const Args& arguments) { return runner.run(path, arguments); });
    const auto report = service.run("/src/mono");
    EXPECT_TRUE(report.canShip) << report.summaryLine();
    EXPECT_EQ(report.summaryLine(), "gates 10/10 pass · blocking=0 · canShip=true");
    EXPECT_EQ(report.gates[5].detail, "ordwin 3.1\n");
    EXPECT_EQ(PreShipValidationReport::fromJson(report.toJson()), report);
}

}  // namespace
