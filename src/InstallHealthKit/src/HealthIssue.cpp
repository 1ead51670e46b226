/*
 * Maps issue kinds and severities to fixed text and back. The two rawValue switches are the only
 * place the spelling is kept: the FromRaw functions run each listed value through rawValue and
 * compare, so both directions agree. The match is exact, including letter case, and unknown text
 * gives nullopt.
 */
#include "InstallHealthKit/HealthIssue.h"

using namespace InstallHealthKit;

std::string_view InstallHealthKit::rawValue(HealthIssue::Kind kind)
{
    switch (kind) {
    case HealthIssue::Kind::launchAgentDirectExec: return "launchAgentDirectExec";
    case HealthIssue::Kind::launchAgentDangling: return "launchAgentDangling";
    case HealthIssue::Kind::duplicateBundleID: return "duplicateBundleID";
    case HealthIssue::Kind::duplicateInstance: return "duplicateInstance";
    case HealthIssue::Kind::missingExtension: return "missingExtension";
    case HealthIssue::Kind::installScriptDivergence: return "installScriptDivergence";
    case HealthIssue::Kind::shimDropsExtension: return "shimDropsExtension";
    case HealthIssue::Kind::fatalLaunchCrash: return "fatalLaunchCrash";
    case HealthIssue::Kind::denyListRunning: return "denyListRunning";
    case HealthIssue::Kind::fennexFeedWithoutFramework: return "fennexFeedWithoutFramework";
    case HealthIssue::Kind::cliSymlinkCheck: return "cliSymlinkCheck";
    case HealthIssue::Kind::cliFennexRpath: return "cliFennexRpath";
    }
    // Reached only when kind holds a value without a case, for instance one made by a cast; the
    // result is then an empty view.
    return {};
}

std::string_view InstallHealthKit::rawValue(HealthIssue::Severity severity)
{
    switch (severity) {
    case HealthIssue::Severity::error: return "error";
    case HealthIssue::Severity::warning: return "warning";
    }
    return {};
}

std::optional<HealthIssue::Kind> InstallHealthKit::healthIssueKindFromRaw(std::string_view raw)
{
    // A kind left out of allKinds would still have its text but could not be read back from it.
    for (const auto kind : allKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<HealthIssue::Severity> InstallHealthKit::healthIssueSeverityFromRaw(std::string_view raw)
{
    for (const auto severity : allSeverities) {
        if (rawValue(severity) == raw) {
            return severity;
        }
    }
    return std::nullopt;
}
