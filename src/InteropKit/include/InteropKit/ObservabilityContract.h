#pragma once

#include "PlatformKit/Environment.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The rule every tool of this family follows: `status --json` prints the tool's state in
/// the result envelope without any argument. Checks on what a tool declares, on the exit
/// code of a real run, and a lookup of the tool's executable. No state; any thread.
namespace InteropKit::ObservabilityContract {

inline constexpr std::string_view statusCommand = "status";

/// A way to break the rule. JSON: the raw value.
enum class Violation { noStatus, noJSON, needsArguments, notInstalled };

inline constexpr std::array<Violation, 4> allViolations = {
    Violation::noStatus, Violation::noJSON, Violation::needsArguments, Violation::notInstalled};

/// The case name ("noStatus", …).
[[nodiscard]] std::string_view rawValue(Violation violation);
/// Exactly one of the four raw values (case-sensitive); absent otherwise.
[[nodiscard]] std::optional<Violation> violationFromRawValue(std::string_view raw);
/// Short Korean title.
[[nodiscard]] std::string_view title(Violation violation);
/// Korean remedy.
[[nodiscard]] std::string_view remedy(Violation violation);

/// One declared command: its name and whether it offers JSON output.
struct DeclaredCommand {
    std::string name;
    bool json = false;

    bool operator==(const DeclaredCommand&) const = default;
};

/// One tool's conformance. JSON: exactly "app", "cli" and "violations" (raw values).
struct Conformance {
    std::string app;
    std::string cli;
    std::vector<Violation> violations;

    [[nodiscard]] bool conforms() const { return violations.empty(); }

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All three keys required; an unknown raw value fails. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Conformance fromJson(const nlohmann::json& json);

    bool operator==(const Conformance&) const = default;
};

/// `notInstalled` first when not installed; then `noStatus` when no command is named
/// exactly "status", or `noJSON` when the first one so named offers no JSON.
[[nodiscard]] std::vector<Violation> declaredViolations(const std::vector<DeclaredCommand>& commands, bool cliInstalled);

/// `needsArguments` for the usage-error code 64; absent for every other code.
[[nodiscard]] std::optional<Violation> observedViolation(std::int32_t exitCode);

/// Answers whether a path is an executable file (the file-system seam of the lookup).
using ExecutableTest = std::function<bool(const std::string& path)>;

/// The executable: a name holding "/" is judged at that path alone; a bare name is
/// searched in the environment's PATH (absent PATH: nowhere). Absent when not found or
/// when the name is empty. Without `isExecutable` the file system is asked.
[[nodiscard]] std::optional<std::string> resolvedExecutable(std::string_view name,
                                                            const PlatformKit::EnvironmentMap& environment,
                                                            const ExecutableTest& isExecutable = {});

}  // namespace InteropKit::ObservabilityContract
