#pragma once

#include "DualEntryKit/DualEntryProfile.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/Environment.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The guard that keeps the GUI executable from doing the command-line tool's work:
/// started under the tool's name, with one of the tool's subcommands, or from inside
/// its bundle with an argument the GUI does not take, it explains on standard error how
/// the tool is meant to be installed and ends the process.
namespace DualEntryKit::DualEntryRules {

/// Set to `delegationMarkerValue` by the tool when it hands a command to the GUI.
inline constexpr std::string_view delegationMarkerKey = "TARKO_APP_DUAL_ENTRY_DELEGATED";
inline constexpr std::string_view delegationMarkerValue = "1";

/// True when the command line (program path first) shows the GUI executable used as
/// the command-line tool.
[[nodiscard]] bool isMisusedAsCLI(const DualEntryProfile& profile,
                                  const std::vector<std::string>& commandLine,
                                  const PlatformKit::EnvironmentMap& environment);

/// The three-line explanation for a misused start (no line feed at the end).
[[nodiscard]] std::string misuseMessage(const DualEntryProfile& profile, const std::vector<std::string>& commandLine);

/// Returns when the start is no misuse; otherwise writes `misuseMessage` to standard
/// error and ends the process with `exitCode`.
void exitIfMisusedAsCLI(const DualEntryProfile& profile,
                        const std::vector<std::string>& commandLine,
                        const PlatformKit::EnvironmentMap& environment,
                        std::int32_t exitCode);

/// The GUI's start-up entry: the stale-install banner on standard error when the index
/// lists this program, then `exitIfMisusedAsCLI` with the bundle's profile (nothing is
/// enforced when the bundle has none).
void exitIfMisusedFromIdentity(const LocalizationKit::Bundle& bundle,
                               const std::vector<std::string>& commandLine,
                               std::int32_t exitCode);

}  // namespace DualEntryKit::DualEntryRules
