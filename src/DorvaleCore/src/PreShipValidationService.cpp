/*
 * Builds a report of gates that says whether shipping may go ahead, and can then build the
 * required tools found missing. run() turns each dependency finding into a gate, puts a short
 * question to the tools that the lookup finds, adds a handoff gate and derives the verdict from
 * the finished list. installMissingDependencies() takes that report and works through its
 * missingRequiredTools. Both start tools through the injected path lookup and runner, while the
 * dependency probe is built inside run().
 */
#include "DorvaleCore/PreShipValidationService.h"

#include "DorvaleCore/PreShipValidation.h"

#include "InteropKit/DependencyProbe.h"
#include "InteropKit/HostPlatform.h"
#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/Dates.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>

using namespace DorvaleCore;

using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

namespace {

constexpr std::size_t outputCharacterLimit = 200;

// One "does the tool answer" check.
struct ToolCheck {
    const char* key;
    const char* word;
    const char* argument;
    const char* answerWord;  ///< output that counts as an answer whatever the exit status; none: exit 0 only
    // Status text of the gate when the check fails. It does not decide blocking, which hangs on
    // blocksOnFailure alone.
    const char* failStatus;
    // The summaries and the title are localization keys, resolved when the gate is built, so the
    // table itself holds no translated text.
    const char* passSummary;
    const char* failSummary;
    const char* title;
    bool blocksOnFailure;
};

// "ordwin.ready" passes only on exit status 0: a tool that cannot even start must not
// read as ready. It stays advisory, so it never changes whether shipping may go ahead.
constexpr ToolCheck toolChecks[] = {
    {"ordwin.ready", "ordwin", "version", nullptr, "warn", "PreShipValidation.message-2", "PreShipValidation.label-2",
     "PreShipValidation.title-2", false},
    {"qa.ready", "probitt", "help", "verify", "fail", "PreShipValidation.message-3", "PreShipValidation.message-8",
     "PreShipValidation.title-3", true},
    {"doctor.ready", "mendle", "help", "scan", "fail", "PreShipValidation.message-4", "PreShipValidation.label-2",
     "PreShipValidation.title-4", true},
    {"ux.ready", "sentrel", "help", "assess", "warn", "PreShipValidation.message-5", "PreShipValidation.label-2",
     "PreShipValidation.title-5", false},
};

// Counts graphemes rather than bytes, so the cut falls between characters. With 250 graphemes and
// a count of 200, the prefix of 50 graphemes is measured in bytes and substr() starts right behind
// it.
std::string lastCharacters(const std::string& text, std::size_t count)
{
    const std::size_t total = PlatformKit::graphemeCount(text);
    if (total <= count) {
        return text;
    }
    return text.substr(PlatformKit::graphemePrefix(text, total - count).size());
}

}  // namespace

PreShipValidationService::PreShipValidationService(PathLookup pathLookup, Runner runner)
    : m_pathLookup(std::move(pathLookup))
    , m_runner(std::move(runner))
{
}

PreShipValidationReport PreShipValidationService::run(const std::optional<std::string>& monorepoRoot) const
{
    const InteropKit::DependencyProbe probe(std::nullopt, std::string(InteropKit::HostPlatform::homebrewPrefix));
    const auto findings = probe.probe(PreShipValidation::toolDependencies()).findings;

    PreShipValidationReport report;
    for (const auto& finding : findings) {
        // An absent required tool gives a blocking gate with status "missing"; an absent optional
        // one gives "warn" and does not block.
        const bool missingRequired = finding.required && !finding.ok;
        std::string status = "pass";
        std::string summary = string("status.installed");
        if (!finding.ok) {
            status = finding.required ? "missing" : "warn";
            summary = string(finding.required ? "PreShipValidation.message" : "PreShipValidation.label");
        }
        report.gates.push_back({.key = "dep." + finding.id,
                                .title = format("PreShipValidation.title", {finding.ref}),
                                .tool = finding.ref,
                                .status = std::move(status),
                                .summary = std::move(summary),
                                .detail = finding.detail,
                                .blocking = missingRequired});
        if (missingRequired) {
            // This is the name installMissingDependencies() looks up in shipDirsByCLI(), so
            // finding.ref and the keys of that map have to agree.
            report.missingRequiredTools.push_back(finding.ref);
        }
        report.dependencyFindings.push_back(PreShipDepFinding::from(finding));
    }

    for (const ToolCheck& check : toolChecks) {
        const auto path = m_pathLookup(check.word);
        if (!path) {
            continue;  // its dependency gate already says it is missing
        }
        const CommandKit::CommandResult result = m_runner(*path, {check.argument});
        const std::string combined = result.stdout + result.stderr;
        // A help command may answer properly and still exit with an error. "probitt help" with
        // exit status 2 passes if its output contains "verify"; "ordwin version" has no answer
        // word, so exit status 2 fails it.
        const bool passes = result.exitCode == 0 || (check.answerWord && combined.find(check.answerWord) != std::string::npos);
        report.gates.push_back({.key = check.key,
                                .title = string(check.title),
                                .tool = check.word,
                                .status = passes ? "pass" : check.failStatus,
                                .summary = string(passes ? check.passSummary : check.failSummary),
                                .detail = PlatformKit::graphemePrefix(combined, outputCharacterLimit),
                                .blocking = check.blocksOnFailure && !passes});
    }

    // The handoff gate repeats the missing-tool result as "pass" or "warn" for the reader. It is
    // never blocking, so it has no part in the verdict below.
    const bool nothingMissing = report.missingRequiredTools.empty();
    report.gates.push_back({.key = "handoff.ordwin-ui",
                            .title = string("PreShipValidation.title-6"),
                            .tool = "ordwin",
                            .status = nothingMissing ? "pass" : "warn",
                            .summary = string(nothingMissing ? "PreShipValidation.message-6" : "PreShipValidation.message-9"),
                            .detail = string("PreShipValidation.detail"),
                            .blocking = false});

    // Has to come after the last gate is added, since it reads the finished list. A failed check
    // with blocksOnFailure false stays in the report but does not stop shipping.
    const bool blocked = std::any_of(report.gates.begin(), report.gates.end(),
                                     [](const PreShipGate& gate) { return gate.blocking && !gate.ok(); });
    report.canShip = !blocked && nothingMissing;
    report.ok = report.canShip;
    report.generatedAt = PlatformKit::formatISO8601(PlatformKit::now());
    report.monorepoRoot = monorepoRoot;
    return report;
}

// Returns one line of text for each missing tool, in the order of the report. A non-zero exit
// status is written into the line and the loop goes on, so one failed build does not keep the next
// from being tried.
std::vector<std::string> PreShipValidationService::installMissingDependencies(const PreShipValidationReport& report) const
{
    const auto buildTool = m_pathLookup("ordwin");
    // The builds below all run through ordwin, so without it there is nothing to try and a single
    // line says so.
    if (!buildTool) {
        return {"ordwin 없음 — 의존성 ship 불가"};
    }
    std::vector<std::string> lines;
    const auto& folders = PreShipValidation::shipDirsByCLI();
    for (const std::string& name : report.missingRequiredTools) {
        const auto folder = folders.find(name);
        // A tool without a known source folder cannot be built here. It still gets a line, so the
        // result accounts for each name in the report.
        if (folder == folders.end()) {
            lines.push_back(format("PreShipValidation.string", {name}));
            continue;
        }
        const CommandKit::CommandResult result = m_runner(
            *buildTool, {"ship", folder->second, "release", "--no-launch", "--no-notarize", "--skip-tests"});
        // Keeps the end of the output, whereas the gates in run() keep the beginning.
        lines.push_back("ship " + folder->second + " exit=" + std::to_string(result.exitCode) + " "
                        + lastCharacters(result.stdout + result.stderr, outputCharacterLimit));
    }
    return lines;
}
