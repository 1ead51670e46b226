#pragma once

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/Environment.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// The install stamp that a tool built from the monorepo carries in its Info.plist, and
/// the warning for its user when the installed copy differs from the canonical source.
namespace FreshnessKit::InstallStampFreshness {

struct Stamp {
    std::optional<std::string> commit;           ///< "TASourceCommit"
    std::optional<std::string> branch;           ///< "TASourceBranch"
    bool dirty = false;                          ///< "TASourceDirty"
    std::optional<std::string> sourceRoot;       ///< "TASourceRoot"
    std::optional<std::string> sourceDirectory;  ///< "TASourceDirectory"

    /// Texts count when not empty; "TASourceDirty" is a Boolean, or the text "true" or "1".
    [[nodiscard]] static Stamp fromInfoDictionary(const nlohmann::json& info);
    /// Absent when the file is no property list with a dictionary at the top.
    [[nodiscard]] static std::optional<Stamp> fromInfoPlist(const std::string& path);
    /// The stamp keys of the bundle's Info.plist (an unstamped stamp when it has none).
    [[nodiscard]] static Stamp fromRunningBundle(const LocalizationKit::Bundle& bundle);

    bool operator==(const Stamp&) const = default;
};

/// Where the stamped commit stands against the main branch.
struct Lineage {
    bool mergedIntoMain = false;
    std::optional<std::int64_t> behindCount;  ///< main-branch commits the stamped commit lacks

    bool operator==(const Lineage&) const = default;
};

/// The warning (lines joined by line feeds, none at the end) when the stamp was built
/// from uncommitted changes, an unmerged branch, or more than `staleThreshold` commits
/// behind main; absent for an unstamped build or when nothing is wrong.
[[nodiscard]] std::optional<std::string> warning(const std::string& tool, const Stamp& stamp,
                                                 const std::optional<Lineage>& lineage, std::int64_t staleThreshold);

/// Hands warning(…, 30) once to `write` (an empty one: standard error, with a line feed)
/// and returns it, unless AGENT_TOOL_FRESHNESS is "0" or "off" in any letter case.
std::optional<std::string> reportToStandardError(const std::string& tool, const Stamp& stamp,
                                                 const std::optional<Lineage>& lineage,
                                                 const PlatformKit::EnvironmentMap& environment,
                                                 const std::function<void(const std::string&)>& write);

}  // namespace FreshnessKit::InstallStampFreshness
