#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PlatformKit {

/// A new random UUID as upper-case canonical text (8-4-4-4-12).
[[nodiscard]] std::string newUuidString();

/// The upper-case canonical form of a UUID text in any letter case, or nothing when
/// the text is not a UUID in 8-4-4-4-12 form.
[[nodiscard]] std::optional<std::string> canonicalUuid(std::string_view text);

}  // namespace PlatformKit
