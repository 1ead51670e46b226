/*
 * Checks launch agent definitions for two faults: starting a bundle's executable directly, and
 * pointing at a bundle that does not exist. A LaunchAgentSpec is built from ready arguments or
 * from a parsed plist, and derives the bundle path from its arguments. The audit turns the spec
 * into issues, asking m_paths whether the bundle exists, and repairedProgramArguments offers
 * replacement arguments for the first fault only.
 */
#include "InstallHealthKit/LaunchAgentAudit.h"

#include "PlatformKit/FileSystem.h"

using namespace InstallHealthKit;

namespace {

constexpr std::string_view executableFolderMarker = "/Contents/MacOS/";

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ProgramArguments wins when it is a non-empty array of strings; otherwise Program becomes the
// single argument. No usable key gives an empty list, which the audit passes over without an
// issue.
std::vector<std::string> argumentsOf(const nlohmann::json& plist)
{
    if (!plist.is_object()) {
        return {};
    }
    const auto list = plist.find("ProgramArguments");
    if (list != plist.end() && list->is_array() && !list->empty()) {
        std::vector<std::string> arguments;
        for (const auto& element : *list) {
            if (!element.is_string()) {
                // One element that is not a string discards the whole array, so a partly read
                // command is never judged.
                arguments.clear();
                break;
            }
            arguments.push_back(element.get<std::string>());
        }
        if (!arguments.empty()) {
            return arguments;
        }
    }
    const auto program = plist.find("Program");
    if (program != plist.end() && program->is_string()) {
        return {program->get<std::string>()};
    }
    return {};
}

}  // namespace

bool FileSystemPaths::exists(const std::string& path) const
{
    return PlatformKit::pathExists(path);
}

LaunchAgentSpec::LaunchAgentSpec(std::string label, std::vector<std::string> programArguments, bool isPeriodic)
    : label(std::move(label)), programArguments(std::move(programArguments)), isPeriodic(isPeriodic)
{
}

// Only the presence of a schedule key counts, not its value.
LaunchAgentSpec::LaunchAgentSpec(std::string label, const nlohmann::json& plist)
    : label(std::move(label)), programArguments(argumentsOf(plist)),
      isPeriodic(plist.is_object() && (plist.contains("StartInterval") || plist.contains("StartCalendarInterval")))
{
}

// Looks at the first argument alone, since that is the program being run; a bundle path passed to
// another program, as in "open -a /Applications/X.app", is not a direct exec.
bool LaunchAgentSpec::isDirectExec() const
{
    return !programArguments.empty() && programArguments.front().find(executableFolderMarker) != std::string::npos;
}

// The first argument that names a bundle wins. "/Applications/X.app/Contents/MacOS/X" is cut at
// the marker to "/Applications/X.app"; an argument that ends in ".app" is returned whole.
std::optional<std::string> LaunchAgentSpec::referencedBundlePath() const
{
    for (const auto& argument : programArguments) {
        const auto marker = argument.find(executableFolderMarker);
        if (marker != std::string::npos) {
            return argument.substr(0, marker);
        }
        if (endsWith(argument, ".app")) {
            return argument;
        }
    }
    return std::nullopt;
}

std::vector<HealthIssue> LaunchAgentAudit::audit(const LaunchAgentSpec& spec) const
{
    std::vector<HealthIssue> issues;
    if (spec.programArguments.empty()) {
        return issues;
    }
    const auto bundle = spec.referencedBundlePath();
    // Periodic agents are exempt here but still get the check for a missing bundle below. One
    // agent can receive both issues.
    if (spec.isDirectExec() && !spec.isPeriodic) {
        issues.emplace_back(HealthIssue::Kind::launchAgentDirectExec, HealthIssue::Severity::error, spec.label,
                            "번들 실행 파일을 직접 exec 한다 — LaunchServices 중복 방지를 우회해 앱이 2개 뜬다.",
                            "ProgramArguments 를 [\"/usr/bin/open\", \"-a\", \"<번들>\"] 로 바꾼다.", bundle.has_value());
    }
    if (bundle && !m_paths.exists(*bundle)) {
        issues.emplace_back(HealthIssue::Kind::launchAgentDangling, HealthIssue::Severity::error, spec.label,
                            "없는 번들을 가리킨다(" + *bundle + ") — 자동시작이 조용히 실패한다.",
                            "같은 bundle id 로 설치된 현재 번들 경로로 고치거나, 안 쓰면 plist 를 지운다.", false);
    }
    return issues;
}

std::vector<HealthIssue> LaunchAgentAudit::audit(const std::vector<LaunchAgentSpec>& specs) const
{
    std::vector<HealthIssue> issues;
    for (const auto& spec : specs) {
        auto one = audit(spec);
        issues.insert(issues.end(), one.begin(), one.end());
    }
    return issues;
}

// Applies under the same conditions as the direct exec issue, so keep the two in step. Other specs
// give nullopt; on success only the bundle path is kept from the old arguments.
std::optional<std::vector<std::string>> LaunchAgentAudit::repairedProgramArguments(const LaunchAgentSpec& spec)
{
    const auto bundle = spec.referencedBundlePath();
    if (spec.programArguments.empty() || !spec.isDirectExec() || spec.isPeriodic || !bundle) {
        return std::nullopt;
    }
    return std::vector<std::string>{"/usr/bin/open", "-a", *bundle};
}
