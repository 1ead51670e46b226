#pragma once

#include "DorvaleCore/PreShipValidationReport.h"

#include <optional>

/// The validation pane's rules: its body, when it validates by itself and which buttons
/// it offers.
namespace DorvaleViewRules::Validation {

/// The body: progress while a validation runs, else the held report, else the run button.
enum class Body { running, report, runButton };
[[nodiscard]] Body body(bool validationRunning, const DorvaleCore::PreShipValidationReport* report);

/// A visit without a report starts a validation at once.
[[nodiscard]] bool validatesOnAppearance(const DorvaleCore::PreShipValidationReport* report);
/// Recheck: not while a validation runs nor while another operation is busy.
[[nodiscard]] bool recheckEnabled(bool validationRunning, bool busy);
/// The install button for missing tools: only when the report lists some.
[[nodiscard]] bool offersInstallMissingTools(const DorvaleCore::PreShipValidationReport& report);
/// The verdict's key: "DorvaleHubValidationPane.label" (can ship, green) or "-2" (red).
[[nodiscard]] const char* verdictKey(const DorvaleCore::PreShipValidationReport& report);

}  // namespace DorvaleViewRules::Validation
