#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace MarketingVersionKit {

/// A build number or byte count written as a decimal integer: one optional leading "+"
/// or "-", then one or more ASCII digits and nothing else, within the signed 64-bit
/// range. Absent for anything else (spaces, fractions, exponents, empty text).
[[nodiscard]] std::optional<std::int64_t> parseDecimalInt64(std::string_view text);

}  // namespace MarketingVersionKit
