#pragma once

#include <string_view>

namespace VarnCoreKit::PathContainment {

/// True when the standardized `path` lies below the standardized `folder`: it begins with
/// the folder's path and one "/", so neither the folder itself nor a sibling such as
/// "<folder>-other" counts.
[[nodiscard]] bool isStrictlyInside(std::string_view path, std::string_view folder);

}  // namespace VarnCoreKit::PathContainment
