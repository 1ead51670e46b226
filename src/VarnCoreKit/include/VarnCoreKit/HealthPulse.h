#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>

/// The store client's pulse writer: the same file, written the same way, as the
/// platform's (StateRootKit::HealthPulse), which it hands the work to.
namespace VarnCoreKit::HealthPulse {

/// Writes <state root>/.tarko-app-state/pulse/<trimmed app>.pulse as one compact JSON
/// object with sorted keys ("app", "detail" only when given, "status", "ts"), replacing
/// the file atomically. A name that trims to nothing writes nothing. Never throws: a
/// failure costs one line "HealthPulse: <reason>" on standard error.
void publish(std::string_view app, std::string_view status, const std::optional<std::string>& detail,
             const PlatformKit::EnvironmentMap& environment, std::string_view homeDirectory);

}  // namespace VarnCoreKit::HealthPulse
