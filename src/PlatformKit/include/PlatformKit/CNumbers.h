#pragma once

#include <optional>
#include <string_view>

namespace PlatformKit {

/// The whole text as a floating-point number by the C locale's rules, whatever the
/// process's locale: optional sign, digits with an optional "." and exponent, and the
/// hexadecimal, "inf"/"infinity" and "nan" spellings. Absent when anything is left over,
/// when the text starts with white space, or when it is empty.
[[nodiscard]] std::optional<double> parseCLocaleDouble(std::string_view text);

}  // namespace PlatformKit
