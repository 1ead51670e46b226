#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>

/// A tiny JSON file by which an application tells the maker's other tools that it is
/// alive: <state root>/.tarko-app-state/pulse/<app>.pulse.
namespace StateRootKit::HealthPulse {

/// The pulse folder below the state root; TARKO_APP_STATE_DIRECTORY does not move it.
inline constexpr std::string_view pulseFolder = ".tarko-app-state/pulse";

/// Writes {"app":…,"detail":…,"status":…,"ts":…} compactly with sorted keys and no
/// trailing newline: "app" is the name trimmed of white space and line breaks, "detail"
/// only when given, "ts" whole seconds since 1970 (fraction cut toward zero) of `time`.
/// A name that trims to nothing does nothing; one that is not a single file name ("/",
/// ".", "..") writes nothing and costs the line below. The file is replaced atomically, so a
/// reader never sees a torn pulse. Never throws: a failure costs one line
/// "HealthPulse: <reason>" on standard error.
void publish(std::string_view app,
             std::string_view status,
             const std::optional<std::string>& detail,
             const PlatformKit::EnvironmentMap& env,
             std::string_view home,
             PlatformKit::TimePoint time = PlatformKit::now());

}  // namespace StateRootKit::HealthPulse
