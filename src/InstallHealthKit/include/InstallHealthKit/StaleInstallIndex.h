#pragma once

#include "PlatformKit/Environment.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The stale-install index that the fleet tools keep under the state root: which
/// installed tools are older than their sources, and why. A cache: the next doctor run
/// rewrites it whole, so every failure here is reported on one line and otherwise dropped.
namespace InstallHealthKit::StaleInstallIndex {

/// The index file, relative to the state root.
inline constexpr std::string_view relativePath = ".agent-ops/install-stamps/stale-index.json";
/// Present (any value) in the environment: never print the banner.
inline constexpr std::string_view silenceKey = "TARKO_APP_NO_STALE_BANNER";

/// The whole index file.
struct Snapshot {
    std::string updatedAt;                    ///< last full write, ISO-8601 in UTC, whole seconds
    std::map<std::string, std::string> stale; ///< tool name → why its install is stale

    bool operator==(const Snapshot&) const = default;
};

/// The one reader of the file: absent when it is missing, unreadable, not JSON, or lacks
/// a text "updatedAt" or a "stale" object of texts.
[[nodiscard]] std::optional<Snapshot> readSnapshot(const std::string& indexPath);

/// The index file under the current state root (the file need not exist).
[[nodiscard]] std::string indexURL();

/// Rewrites the index from the pairs (a repeated tool keeps its later reason), stamped
/// with the current time. Creates the parent folder; on failure writes one line to
/// standard error and leaves any earlier file in place.
void write(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& indexPath);

/// Removes the tool's entry and keeps "updatedAt". The file is not touched when it does
/// not read or does not list the tool; a failed rewrite writes one line to standard error.
void clear(const std::string& tool, const std::string& indexPath);

/// The recorded reason for the tool; absent when the index does not read or list it.
[[nodiscard]] std::optional<std::string> reason(const std::string& tool, const std::string& indexPath);

/// Writes the text to standard error in one unbuffered write.
void writeToStandardError(const std::string& text);

/// Hands the stale-install banner for the tool to `emit` (exactly once) when the index
/// lists it; the tool is `toolName`, else the last path component of the command
/// line's first element. Silent when the environment holds the silencing key, when
/// `quietWhenJSON` and "--json" is an argument, when there is no name, or when the
/// index does not read or does not list the tool. Never throws and never writes by itself.
void warnIfStale(const std::optional<std::string>& toolName,
                 const std::vector<std::string>& commandLine,
                 const PlatformKit::EnvironmentMap& environment,
                 const std::string& indexPath,
                 bool quietWhenJSON,
                 const std::function<void(const std::string&)>& emit = writeToStandardError);

}  // namespace InstallHealthKit::StaleInstallIndex

/// The stale-install banner written straight to standard error.
namespace InstallHealthKit::StaleInstallBanner {

/// warnIfStale with standard error as the sink: the same decision and the same text.
void printToStderr(const std::optional<std::string>& toolName,
                   const std::vector<std::string>& commandLine,
                   const PlatformKit::EnvironmentMap& environment,
                   const std::string& indexPath,
                   bool quietWhenJSON);

}  // namespace InstallHealthKit::StaleInstallBanner
