#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VarnCoreKit {

/// The name of a product's folder inside an install folder. Both install roads (the
/// store's bundle and a feed's zip) use it, so a product lands in the same place either way.
namespace ProgramSlug {

/// The id in decimal, then "-" and the name's slug when it has one: the name lower-cased,
/// each user-perceived character that is an ASCII letter or digit kept, each run of other
/// characters (spaces, punctuation, accented or non-Latin letters, emoji) made one "-",
/// hyphens trimmed at both ends. "Hello World" gives "42-hello-world", a name of Korean
/// letters only gives "42". Never a path separator or a dot; never empty. Never throws.
[[nodiscard]] std::string make(std::int64_t id, std::string_view name);

}  // namespace ProgramSlug

}  // namespace VarnCoreKit
