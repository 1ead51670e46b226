#pragma once

#include <cstdint>
#include <functional>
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

/// A block of lines (a Markdown text, a guide, a description) as a terminal or a window
/// may show it: every control character but tab and line feed (C0, DEL, C1) written
/// visibly as \u001b and the like, and each byte that is not UTF-8 as \x9b, so that text
/// from elsewhere cannot move the cursor, rewrite a line, ring or set the clipboard. The
/// characters that draw as nothing are written the same way, as Unicode classes them
/// (format characters, bidirectional controls, default-ignorable code points, line and
/// paragraph separators): \u202e, \u00ad, \u3164, and beyond the first plane
/// \U000e0041, so that a name can neither show reversed, nor hide a part, nor pass for
/// another. A variation selector right after a character that is kept stays (it only picks
/// that character's glyph, as in an emoji); everything else is kept as it is: Hangul,
/// combining marks, emoji (the joiner inside a joined emoji is a format character and shown).
[[nodiscard]] std::string visibleControlCharacters(std::string_view text);

/// One line of a table, a status or a message as a terminal may show it: the block rule
/// above, and tab and line feed written visibly too (\u0009, \u000a), so that a field
/// cannot forge a row or a column of its own.
[[nodiscard]] std::string visibleControlCharactersOnOneLine(std::string_view text);

/// Receives one character of a text: its bytes, its code point (absent for a byte that
/// is not UTF-8, which comes alone) and whether the one-line rule shows it visibly.
using CharacterVisitor = std::function<void(std::string_view bytes, std::optional<char32_t> codePoint, bool shown)>;

/// The one-line rule's judgement, character by character in order, for a writer with
/// escapes of its own (JSON): exactly the characters visibleControlCharactersOnOneLine
/// rewrites come with `shown`.
void forEachCharacterOnOneLine(std::string_view text, const CharacterVisitor& visit);

/// The text in at most `maxBytes` bytes (at least 16), cut in the middle where longer:
/// its beginning and its end joined by "\u2026", each cut at a character boundary, so a
/// long name in a one-line message still shows where it starts and how it ends.
[[nodiscard]] std::string shortenedInTheMiddle(std::string_view text, std::size_t maxBytes);

/// The text as one word of a POSIX shell, in single quotes (a quote inside as '\''):
/// nothing in it is expanded, substituted or split when the line is pasted into a shell.
[[nodiscard]] std::string shellQuoted(std::string_view text);

}  // namespace PlatformKit
