#pragma once

#include <string>
#include <string_view>
#include <vector>

/// How an executable's path is matched against an agent's registered path.
namespace VessraClientKit::VessraPathMatch {

/// The path made absolute (against the current folder) and standardized: dot segments
/// removed, symbolic links not followed.
[[nodiscard]] std::string normalize(std::string_view path);

/// Every path that stands for the same executable: the normalized path, its symbolic
/// links resolved, and for each of these the nearest enclosing ".app" bundle.
/// Distinct strings, in no defined order.
[[nodiscard]] std::vector<std::string> candidates(std::string_view path);

}  // namespace VessraClientKit::VessraPathMatch
