/*
 * Judges whether an app's CLI can report its own state in machine-readable form, and names what is
 * lacking. declaredViolations works from the declared command list, observedViolation from the
 * exit code of an actual run, and resolvedExecutable finds the binary. Violations travel in JSON
 * as raw tokens, while title and remedy supply the Korean text shown to people.
 */
#include "InteropKit/ObservabilityContract.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

#include <algorithm>

using namespace InteropKit;

// These tokens are the serialized form, so renaming one makes stored Conformance records
// unreadable.
std::string_view ObservabilityContract::rawValue(Violation violation)
{
    switch (violation) {
    case Violation::noStatus:
        return "noStatus";
    case Violation::noJSON:
        return "noJSON";
    case Violation::needsArguments:
        return "needsArguments";
    case Violation::notInstalled:
        return "notInstalled";
    }
    // A new enumerator needs its own case above, or it would be written out as noStatus.
    return "noStatus";
}

std::optional<ObservabilityContract::Violation> ObservabilityContract::violationFromRawValue(std::string_view raw)
{
    // Searching with rawValue keeps the two directions in step, but a violation left out of
    // allViolations could be written and not read back.
    for (const Violation violation : allViolations) {
        if (rawValue(violation) == raw) {
            return violation;
        }
    }
    return std::nullopt;
}

std::string_view ObservabilityContract::title(Violation violation)
{
    switch (violation) {
    case Violation::noStatus:
        return "status 없음";
    case Violation::noJSON:
        return "--json 없음";
    case Violation::needsArguments:
        return "인자를 요구함";
    case Violation::notInstalled:
        return "CLI 미설치";
    }
    return "";
}

std::string_view ObservabilityContract::remedy(Violation violation)
{
    switch (violation) {
    case Violation::noStatus:
        return "`status` 서브커맨드를 추가한다 — 앱이 자기 상태를 한 마디로 답해야 한다";
    case Violation::noJSON:
        return "`status --json` 으로 `{ok,result}` 봉투를 낸다";
    case Violation::needsArguments:
        return "인자 없이 기본 대상으로 답하게 한다 — 물어보는 쪽은 규약을 모른다";
    case Violation::notInstalled:
        return "`ordwin ship apps/<app>` 으로 PATH 에 올린다";
    }
    return "";
}

PlatformKit::JsonValue ObservabilityContract::Conformance::toJson() const
{
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const Violation violation : violations) {
        list.push_back(std::string(rawValue(violation)));
    }
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["app"] = app;
    json["cli"] = cli;
    json["violations"] = std::move(list);
    return json;
}

// Decoding is all or nothing: an unknown violation token throws with its path and raw text instead
// of being skipped, so a record never loses a violation silently.
ObservabilityContract::Conformance ObservabilityContract::Conformance::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    Conformance conformance;
    conformance.app = decoder.requiredString("app");
    conformance.cli = decoder.requiredString("cli");
    for (const PlatformKit::JsonDecoder& element : decoder.required("violations").elements()) {
        const std::string raw = element.string();
        const std::optional<Violation> violation = violationFromRawValue(raw);
        if (!violation) {
            throw PlatformKit::JsonDecodeError(PlatformKit::JsonDecodeError::Kind::invalid, element.path(),
                                               PlatformKit::JsonDecodeError::Expected::string, raw);
        }
        conformance.violations.push_back(*violation);
    }
    return conformance;
}

// The install check is independent of the command check, so both can report: not installed with no
// commands gives notInstalled, then noStatus. noStatus and noJSON exclude each other, since JSON
// output is only asked of a status command that exists.
std::vector<ObservabilityContract::Violation> ObservabilityContract::declaredViolations(
    const std::vector<DeclaredCommand>& commands, bool cliInstalled)
{
    std::vector<Violation> violations;
    if (!cliInstalled) {
        violations.push_back(Violation::notInstalled);
    }
    const auto status = std::find_if(commands.begin(), commands.end(),
                                     [](const DeclaredCommand& command) { return command.name == statusCommand; });
    if (status == commands.end()) {
        violations.push_back(Violation::noStatus);
    } else if (!status->json) {
        violations.push_back(Violation::noJSON);
    }
    return violations;
}

// Only exit code 64 is a violation here; other codes, failures included, give nullopt.
std::optional<ObservabilityContract::Violation> ObservabilityContract::observedViolation(std::int32_t exitCode)
{
    if (exitCode == 64) {
        return Violation::needsArguments;
    }
    return std::nullopt;
}

// Looks a name up in the PATH of the given environment, not that of the process. The optional test
// replaces the file system check, so a lookup can run without real files.
std::optional<std::string> ObservabilityContract::resolvedExecutable(std::string_view name,
                                                                     const PlatformKit::EnvironmentMap& environment,
                                                                     const ExecutableTest& isExecutable)
{
    if (name.empty()) {
        return std::nullopt;
    }
    // No seam given: the file system answers.
    const ExecutableTest& test = isExecutable ? isExecutable : ExecutableTest(PlatformKit::isExecutableFile);
    const std::string given(name);
    // A name with a slash anywhere is a path already: it is tested as given and PATH is not
    // consulted, even when the test fails.
    if (given.find('/') != std::string::npos) {
        return test(given) ? std::optional<std::string>(given) : std::nullopt;
    }
    const auto path = environment.find("PATH");
    const std::string search = path == environment.end() ? std::string() : path->second;
    std::size_t start = 0;
    // With no PATH, search is empty: the loop runs once on an empty folder, skips it and ends.
    // Empty entries between colons are skipped the same way, and the first folder that passes
    // wins.
    while (start <= search.size()) {
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string folder = search.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = PlatformKit::appendingPathComponent(folder, given);
            if (test(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}
