/*
 * Judges command-line tools purely by the records handed in, without touching the disk. Each tool
 * passes through a link check and a framework check whose results are put together, and the audit
 * of a whole list sorts the combined issues at the end.
 */
#include "InstallHealthKit/CLIInstallAudit.h"

#include <algorithm>

using namespace InstallHealthKit;

std::vector<HealthIssue> CLIInstallAudit::auditSymlink(const CLIInstallSpec& spec) const
{
    if (spec.isSymbolicLink) {
        // An unknown destination counts as existing, so only an explicit false makes the link
        // dangling.
        if (spec.destinationExists.value_or(true)) {
            return {};
        }
        return {HealthIssue(HealthIssue::Kind::cliSymlinkCheck, HealthIssue::Severity::error, spec.name,
                            "dangling 심링크", spec.path + " 타겟을 고치거나 PATH CLI 를 재설치한다.", false)};
    }
    return {HealthIssue(HealthIssue::Kind::cliSymlinkCheck, HealthIssue::Severity::warning, spec.name,
                        "CLI가 복사본입니다 — 심링크로 전환하세요",
                        "복사본을 지우고 " + spec.path + " 를 번들 Helpers 바이너리로 심링크한다.", false)};
}

std::vector<HealthIssue> CLIInstallAudit::auditFennexRpath(const CLIInstallSpec& spec) const
{
    // A plain, case-sensitive substring search: longer names such as "FennexUpdateKit" match too,
    // and an empty listing gives no issue.
    if (spec.otoolL.find(updateFrameworkName) == std::string::npos) {
        return {};
    }
    return {HealthIssue(HealthIssue::Kind::cliFennexRpath, HealthIssue::Severity::warning, spec.name,
                        "CLI 바이너리가 Fennex 을 로드한다 — 업데이트는 GUI 앱이 담당하므로 CLI 에는 불필요하다.",
                        "CLI 타깃에서 Fennex/FennexUpdateKit 링크를 제거하고 재설치한다.", false)};
}

std::vector<HealthIssue> CLIInstallAudit::auditOne(const CLIInstallSpec& spec) const
{
    auto issues = auditSymlink(spec);
    auto framework = auditFennexRpath(spec);
    issues.insert(issues.end(), framework.begin(), framework.end());
    return issues;
}

std::vector<HealthIssue> CLIInstallAudit::audit(const std::vector<CLIInstallSpec>& specs) const
{
    std::vector<HealthIssue> issues;
    for (const auto& spec : specs) {
        auto one = auditOne(spec);
        issues.insert(issues.end(), one.begin(), one.end());
    }
    std::stable_sort(issues.begin(), issues.end(), [](const HealthIssue& a, const HealthIssue& b) {
        if (a.subject != b.subject) {
            return a.subject < b.subject;
        }
        // For one tool, cliFennexRpath comes before cliSymlinkCheck ("F" sorts before "S"), the
        // reverse of the order auditOne produces.
        return rawValue(a.kind) < rawValue(b.kind);
    });
    return issues;
}
