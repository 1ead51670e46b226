#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Unicode character properties and user-perceived characters, backed by ICU. Input is
/// UTF-8; an ill-formed byte sequence reads as U+FFFD.
namespace PlatformKit {

/// General category Z* (space, line and paragraph separators).
[[nodiscard]] bool isSeparatorCategory(char32_t codePoint);
/// General category P* (all punctuation).
[[nodiscard]] bool isPunctuationCategory(char32_t codePoint);
/// General category S* (math, currency, modifier and other symbols).
[[nodiscard]] bool isSymbolCategory(char32_t codePoint);
/// The Alphabetic property: letters of every script, Hangul syllables and ideographs.
[[nodiscard]] bool isAlphabetic(char32_t codePoint);
/// Any Unicode numeric type (decimal digit, digit or numeric, such as "½" or "五").
[[nodiscard]] bool hasNumericType(char32_t codePoint);

/// General category L*, M* or N* (letters, marks and numbers of every script).
[[nodiscard]] bool isLetterMarkOrNumberCategory(char32_t codePoint);

/// The text with only the code points for which `keep` holds, in order; ill-formed
/// bytes are dropped.
[[nodiscard]] std::string keepingCodePoints(std::string_view text, const std::function<bool(char32_t)>& keep);

/// The first code point of the text; U+FFFD when it is empty or starts ill-formed.
[[nodiscard]] char32_t firstCodePoint(std::string_view text);

/// The text cut into extended grapheme clusters, in order; views into `text`.
/// Throws UnicodeError when ICU cannot work (missing data, text of 2 GiB or more).
[[nodiscard]] std::vector<std::string_view> graphemeClusters(std::string_view text);

}  // namespace PlatformKit
