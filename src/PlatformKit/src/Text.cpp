#include "PlatformKit/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace PlatformKit;

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

struct Scalar {
    std::size_t length = 0;              // bytes consumed (at least 1)
    std::optional<char32_t> codePoint;   // absent: an invalid maximal subpart
    bool truncated = false;              // a valid prefix cut short by the end of the input
};

std::uint8_t byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// One scalar value or one maximal subpart of an ill-formed sequence, following the
// well-formed byte table of Unicode (ch. 3, table 3-7), so surrogates, overlongs
// and values above U+10FFFF are rejected at the earliest possible byte.
Scalar decodeAt(std::string_view bytes, std::size_t start)
{
    const std::uint8_t lead = byteAt(bytes, start);
    if (lead < 0x80) {
        return {1, lead, false};
    }

    std::size_t needed = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        return {1, std::nullopt, false};
    }

    std::size_t length = 1;
    for (std::size_t i = 0; i < needed; ++i) {
        const std::size_t index = start + length;
        if (index >= bytes.size()) {
            return {length, std::nullopt, true};
        }
        const std::uint8_t next = byteAt(bytes, index);
        const std::uint8_t low = i == 0 ? secondLow : 0x80;
        const std::uint8_t high = i == 0 ? secondHigh : 0xBF;
        if (next < low || next > high) {
            return {length, std::nullopt, false};
        }
        value = (value << 6) | (next & 0x3F);
        ++length;
    }
    return {length, value, false};
}

// Decodes into out; returns how many bytes were consumed. Unless atEnd, a valid
// but incomplete sequence at the very end is left unconsumed for the next chunk.
std::size_t decodeInto(std::string_view bytes, bool atEnd, std::string& out)
{
    std::size_t position = 0;
    while (position < bytes.size()) {
        const Scalar scalar = decodeAt(bytes, position);
        if (scalar.truncated && !atEnd) {
            break;
        }
        if (scalar.codePoint) {
            out.append(bytes.substr(position, scalar.length));
        } else {
            out.append(replacementCharacter);
        }
        position += scalar.length;
    }
    return position;
}

enum class Layout { block, oneLine };

bool hasProperty(char32_t codePoint, UProperty property)
{
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), property) != 0;
}

// Controls act on a terminal; format characters and the other default-ignorable ones
// draw as nothing, so they can reorder (bidi controls), hide or join text unseen and make
// one name pass for another; the line and paragraph separators break a line on some
// terminals and in most viewers. Only tab and line feed keep their effect, in a block.
bool showsVisibly(char32_t codePoint, Layout layout)
{
    if (codePoint == U'\t' || codePoint == U'\n') {
        return layout == Layout::oneLine;
    }
    switch (u_charType(static_cast<UChar32>(codePoint))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return hasProperty(codePoint, UCHAR_BIDI_CONTROL) || hasProperty(codePoint, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

// A variation selector picks the glyph of the character before it (the emoji form of
// U+2764, a CJK ideograph variant): kept right after a character that is itself kept.
// Anywhere else, or one after another, it only carries hidden data and is shown.
bool keepsVariationSelector(char32_t codePoint, bool afterKeptCharacter)
{
    return afterKeptCharacter && hasProperty(codePoint, UCHAR_VARIATION_SELECTOR);
}

void appendEscaped(std::string& visible, char32_t codePoint)
{
    constexpr char hexDigits[] = "0123456789abcdef";
    // Four digits as \u001b; beyond the first plane eight as \U000e0041, so that no
    // digit of the text after it can be read as part of the number.
    const bool wide = codePoint > 0xFFFF;
    visible += wide ? "\\U" : "\\u";
    for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4) {
        visible += hexDigits[(codePoint >> shift) & 0x0F];
    }
}

// Reads the text character by character as the rule of its layout does: each character
// (or each byte that is not UTF-8, with no code point) with whether the rule shows it
// visibly rather than as itself.
void walkVisibly(std::string_view text, Layout layout, const CharacterVisitor& visit)
{
    std::size_t position = 0;
    bool afterKeptCharacter = false;
    while (position < text.size()) {
        const Scalar scalar = decodeAt(text, position);
        const std::string_view bytes = text.substr(position, scalar.length);
        position += scalar.length;
        if (!scalar.codePoint) {
            // A stray byte could be read as an 8-bit control by a terminal that is not
            // in UTF-8 mode.
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                visit(bytes.substr(i, 1), std::nullopt, true);
            }
            afterKeptCharacter = false;
            continue;
        }
        const char32_t codePoint = *scalar.codePoint;
        const bool shown = !keepsVariationSelector(codePoint, afterKeptCharacter) && showsVisibly(codePoint, layout);
        visit(bytes, codePoint, shown);
        afterKeptCharacter = !shown && !hasProperty(codePoint, UCHAR_VARIATION_SELECTOR);
    }
}

std::string visibleText(std::string_view text, Layout layout)
{
    constexpr char hexDigits[] = "0123456789abcdef";
    std::string visible;
    visible.reserve(text.size());
    walkVisibly(text, layout, [&](std::string_view bytes, std::optional<char32_t> codePoint, bool shown) {
        if (!codePoint) {
            const auto value = static_cast<std::uint8_t>(bytes.front());
            visible += "\\x";
            visible += hexDigits[value >> 4];
            visible += hexDigits[value & 0x0F];
        } else if (shown) {
            appendEscaped(visible, *codePoint);
        } else {
            visible.append(bytes);
        }
    });
    return visible;
}

}  // namespace

bool PlatformKit::isWhitespaceOrNewline(char32_t codePoint)
{
    switch (codePoint) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

std::string PlatformKit::trimWhitespaceAndNewlines(std::string_view text)
{
    std::size_t keepStart = text.size();
    std::size_t keepEnd = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const Scalar scalar = decodeAt(text, position);
        const bool blank = scalar.codePoint && isWhitespaceOrNewline(*scalar.codePoint);
        if (!blank) {
            if (keepStart == text.size()) {
                keepStart = position;
            }
            keepEnd = position + scalar.length;
        }
        position += scalar.length;
    }
    if (keepStart >= keepEnd) {
        return {};
    }
    return std::string(text.substr(keepStart, keepEnd - keepStart));
}

std::string PlatformKit::decodeUtf8Lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    decodeInto(bytes, true, out);
    return out;
}

bool PlatformKit::isValidUtf8(std::string_view bytes)
{
    std::size_t position = 0;
    while (position < bytes.size()) {
        const Scalar scalar = decodeAt(bytes, position);
        if (!scalar.codePoint) {
            return false;
        }
        position += scalar.length;
    }
    return true;
}

std::string Utf8StreamDecoder::feed(std::string_view bytes)
{
    m_pending.append(bytes);
    std::string out;
    out.reserve(m_pending.size());
    const std::size_t consumed = decodeInto(m_pending, false, out);
    m_pending.erase(0, consumed);
    return out;
}

std::string Utf8StreamDecoder::finish()
{
    std::string out;
    decodeInto(m_pending, true, out);
    m_pending.clear();
    return out;
}

std::string PlatformKit::asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::optional<std::int64_t> PlatformKit::parseDecimalInt64(std::string_view text)
{
    // from_chars takes a "-" but no "+", and a lone sign is no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string PlatformKit::shortenedInTheMiddle(std::string_view text, std::size_t maxBytes)
{
    constexpr std::string_view ellipsis = "\u2026";
    maxBytes = std::max<std::size_t>(maxBytes, 16);
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    const auto continuation = [&](std::size_t at) { return at < text.size() && (byteAt(text, at) & 0xC0) == 0x80; };
    const std::size_t kept = maxBytes - ellipsis.size();
    std::size_t headEnd = kept / 2;
    while (headEnd > 0 && continuation(headEnd)) {
        --headEnd;
    }
    std::size_t tailStart = text.size() - (kept - kept / 2);
    while (continuation(tailStart)) {
        ++tailStart;
    }
    std::string shortened(text.substr(0, headEnd));
    shortened += ellipsis;
    shortened += text.substr(tailStart);
    return shortened;
}

std::string PlatformKit::visibleControlCharacters(std::string_view text)
{
    return visibleText(text, Layout::block);
}

std::string PlatformKit::visibleControlCharactersOnOneLine(std::string_view text)
{
    return visibleText(text, Layout::oneLine);
}

void PlatformKit::forEachCharacterOnOneLine(std::string_view text, const CharacterVisitor& visit)
{
    walkVisibly(text, Layout::oneLine, visit);
}

std::string PlatformKit::shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";  // close, an escaped quote, open again
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
