#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PlatformKit {

/// Removes, at both ends, the platform's white-space-and-newline set: the Unicode
/// space separators, tab, U+000A to U+000D, U+0085, U+2028 and U+2029.
/// The inner text is untouched. Input is UTF-8; invalid bytes are kept as they are.
[[nodiscard]] std::string trimWhitespaceAndNewlines(std::string_view text);

/// True when the code point belongs to the white-space-and-newline set above.
[[nodiscard]] bool isWhitespaceOrNewline(char32_t codePoint);

/// Decodes bytes as UTF-8, replacing each invalid sequence by U+FFFD (maximal-subpart
/// rule, as the platform's decoder does); valid bytes around it stay.
[[nodiscard]] std::string decodeUtf8Lossy(std::string_view bytes);

/// True when the bytes are well-formed UTF-8 throughout (no overlong forms, surrogates,
/// values above U+10FFFF or cut-off sequences), i.e. decodeUtf8Lossy would keep them as
/// they are.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

/// Incremental form of decodeUtf8Lossy for data that arrives in chunks: a character
/// whose bytes are split between two chunks is decoded whole.
class Utf8StreamDecoder final {
public:
    /// Decodes what can be decoded; an incomplete trailing sequence is held back.
    [[nodiscard]] std::string feed(std::string_view bytes);
    /// Decodes what is held back (an incomplete sequence becomes U+FFFD).
    [[nodiscard]] std::string finish();

private:
    std::string m_pending;
};

/// ASCII lower-casing (for protocol words and phrase matching).
[[nodiscard]] std::string asciiLowercased(std::string_view text);

/// A decimal integer such as a build number or a byte count: one optional leading "+"
/// or "-", then one or more ASCII digits and nothing else, within the signed 64-bit
/// range. Absent for anything else (spaces, fractions, exponents, empty text).
[[nodiscard]] std::optional<std::int64_t> parseDecimalInt64(std::string_view text);

/// A block of lines (a Markdown text, a guide) as a terminal may show it: every control
/// character but tab and line feed (C0, DEL, C1) written visibly as \u001b and the like,
/// and each byte that is not UTF-8 as \x9b, so that text from elsewhere cannot move the
/// cursor, rewrite a line, ring or set the clipboard. The invisible characters that
/// reorder or hide text are written the same way (\u202e): the bidirectional embeddings,
/// overrides, isolates and marks (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F),
/// the zero-width ones (U+200B to U+200D, U+2060, U+FEFF) and the line and paragraph
/// separators (U+2028, U+2029), so that a name cannot show reversed or pass for another.
/// Everything else is kept as it is.
[[nodiscard]] std::string visibleControlCharacters(std::string_view text);

/// One line of a table, a status or a message as a terminal may show it: the block rule
/// above, and tab and line feed written visibly too (\u0009, \u000a), so that a field
/// cannot forge a row or a column of its own.
[[nodiscard]] std::string visibleControlCharactersOnOneLine(std::string_view text);

/// The text in at most `maxBytes` bytes (at least 16), cut in the middle where longer:
/// its beginning and its end joined by "\u2026", each cut at a character boundary, so a
/// long name in a one-line message still shows where it starts and how it ends.
[[nodiscard]] std::string shortenedInTheMiddle(std::string_view text, std::size_t maxBytes);

/// The text as one word of a POSIX shell, in single quotes (a quote inside as '\''):
/// nothing in it is expanded, substituted or split when the line is pasted into a shell.
[[nodiscard]] std::string shellQuoted(std::string_view text);

}  // namespace PlatformKit
