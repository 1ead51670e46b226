#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PlatformKit {

/// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
[[nodiscard]] std::string base64Encode(std::string_view bytes);

/// The bytes of standard base64 text; line breaks and blanks between the groups are
/// ignored. Absent for any other character, a wrong length or misplaced padding.
[[nodiscard]] std::optional<std::string> base64Decode(std::string_view text);

}  // namespace PlatformKit
