#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace InstallHealthKit {

/// One finding of an install-health audit. Audits return lists of these; an empty list
/// means healthy. The texts are fixed Korean sentences, never localization keys.
struct HealthIssue {
    /// What was found. The raw value is the case name, capitals included.
    enum class Kind {
        launchAgentDirectExec,
        launchAgentDangling,
        duplicateBundleID,
        duplicateInstance,
        missingExtension,
        installScriptDivergence,
        shimDropsExtension,
        fatalLaunchCrash,
        denyListRunning,
        fennexFeedWithoutFramework,
        cliSymlinkCheck,
        cliFennexRpath,
    };

    enum class Severity { error, warning };

    Kind kind;
    Severity severity;
    std::string subject;  ///< what the finding is about: a tool, a label, a bundle id
    std::string detail;   ///< what is wrong
    std::string remedy;   ///< what to do
    bool isAutoFixable;   ///< the kit offers a mechanical repair

    /// Every field must be given: a finding without a remedy or severity is a mistake.
    HealthIssue(Kind kind, Severity severity, std::string subject, std::string detail, std::string remedy,
                bool isAutoFixable)
        : kind(kind), severity(severity), subject(std::move(subject)), detail(std::move(detail)),
          remedy(std::move(remedy)), isAutoFixable(isAutoFixable)
    {
    }

    bool operator==(const HealthIssue&) const = default;
};

/// The twelve kinds in their declared order (not the raw values' alphabetical order).
inline constexpr std::array<HealthIssue::Kind, 12> allKinds = {
    HealthIssue::Kind::launchAgentDirectExec,   HealthIssue::Kind::launchAgentDangling,
    HealthIssue::Kind::duplicateBundleID,       HealthIssue::Kind::duplicateInstance,
    HealthIssue::Kind::missingExtension,        HealthIssue::Kind::installScriptDivergence,
    HealthIssue::Kind::shimDropsExtension,      HealthIssue::Kind::fatalLaunchCrash,
    HealthIssue::Kind::denyListRunning,         HealthIssue::Kind::fennexFeedWithoutFramework,
    HealthIssue::Kind::cliSymlinkCheck,         HealthIssue::Kind::cliFennexRpath,
};
inline constexpr std::array<HealthIssue::Severity, 2> allSeverities = {HealthIssue::Severity::error,
                                                                       HealthIssue::Severity::warning};

[[nodiscard]] std::string_view rawValue(HealthIssue::Kind kind);
[[nodiscard]] std::string_view rawValue(HealthIssue::Severity severity);
/// Exactly one of the raw values, letter case included; absent otherwise.
[[nodiscard]] std::optional<HealthIssue::Kind> healthIssueKindFromRaw(std::string_view raw);
[[nodiscard]] std::optional<HealthIssue::Severity> healthIssueSeverityFromRaw(std::string_view raw);

}  // namespace InstallHealthKit
