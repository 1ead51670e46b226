#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

/// Unicode text operations backed by ICU. Input is UTF-8; an ill-formed byte sequence
/// is kept as it is (where text is transformed) or counts as one character.
namespace PlatformKit {

/// ICU could not do its work: its data is missing, or the text is 2 GiB or longer.
class UnicodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Full Unicode lower-casing with the root locale's mappings, one character at a time
/// as the platform's string lower-casing does: "ẞ" gives "ß", "İ" gives "i̇", and a
/// final capital sigma becomes "σ" like any other (no context rule, so a lower-cased
/// needle still finds itself in a lower-cased haystack).
[[nodiscard]] std::string lowercased(std::string_view text);

/// The canonical composition (NFC) of the text, so that "é" typed as "e" + U+0301 and
/// as U+00E9 are the same bytes.
[[nodiscard]] std::string precomposed(std::string_view text);

/// Whether the text holds a letter: a character with the Unicode Alphabetic property
/// ("b", "β", "가"; not "-", "+", "★" or a digit). An ill-formed byte is no letter.
[[nodiscard]] bool holdsLetter(std::string_view text);

/// Compares with the collation of the process's current locale (the root collation when
/// the locale is C/POSIX), ignoring letter case but not accents: negative, zero or
/// positive as a sorts before, with or after b. "apple" and "APPLE" compare equal.
[[nodiscard]] int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

/// The number of user-perceived characters (extended grapheme clusters).
[[nodiscard]] std::size_t graphemeCount(std::string_view text);

/// The first `count` user-perceived characters of the text (all of it when shorter); a
/// cluster such as a flag, an emoji sequence or a letter with its marks is never split.
[[nodiscard]] std::string graphemePrefix(std::string_view text, std::size_t count);

}  // namespace PlatformKit
