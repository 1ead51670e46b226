#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Reads the fleet ids that a health tool's stale-source report names. The report is a
/// JSON array of objects with a "name", or an object whose "result" is one, possibly
/// with log text before and after it.
namespace DorvaleCore::StaleSourceIDs {

/// The time-out a caller gives the health tool's run.
inline constexpr double pathCLIHealthTimeoutSeconds = 90.0;

/// "stale-source", "--json", and "--repo" with the root when it is not blank.
[[nodiscard]] std::vector<std::string> pathCLIHealthArguments(const std::optional<std::string>& repoRoot);

/// The report's names as monorepo folder names ("-tarko" added unless the name ends
/// with "-tarko" or "-ios").
[[nodiscard]] std::vector<std::string> catalogIDs(std::string_view stdoutBytes);

/// The report's non-empty names, in order.
[[nodiscard]] std::vector<std::string> names(std::string_view bytes);

/// The first JSON object or array in the text, whatever comes before or after it.
[[nodiscard]] std::optional<nlohmann::json> firstJSONValue(std::string_view bytes);

}  // namespace DorvaleCore::StaleSourceIDs
