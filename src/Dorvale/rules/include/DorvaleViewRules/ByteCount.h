#pragma once

#include <cstdint>
#include <string>

namespace DorvaleViewRules::ByteCount {

/// A file size in decimal units, the same in every language: "0 bytes", "1 byte",
/// "999 bytes", "1 KB" … "999 KB" (whole), "1.2 MB" (one decimal), "1.23 GB" and "TB"
/// (two decimals), rounded half up. A negative size shows as 0.
[[nodiscard]] std::string format(std::int64_t bytes);

}  // namespace DorvaleViewRules::ByteCount
