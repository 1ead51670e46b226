/*
 * Reads string tables into key and value texts, held as UTF-8. readTable loads a file, decodeText
 * settles its encoding, and parsePropertyListText picks the XML reader or OldStyleParser by the
 * first visible character. That path is strict: one malformed entry makes the whole table absent.
 * parsePairs is a separate, lenient scan with its own simpler unescaping, and readTable does not
 * fall back to it.
 */
#include "LocalizationKit/StringsFile.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

#include <cstdint>

using namespace LocalizationKit;

namespace {

// Writes one to four bytes by the size of the code point: 0xE9 gives 0xC3 0xA9. Surrogates are not
// checked here, so callers must combine, replace or reject them first.
void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Strict decoding of text whose byte order mark is already removed. An odd byte count or an
// unpaired surrogate rejects the whole text instead of leaving a gap in it.
std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size());
    // Reads two bytes, so index + 1 must lie inside the text. The even size checked above
    // guarantees that for the loop's steps.
    const auto unitAt = [&](std::size_t index) -> char32_t {
        const auto first = static_cast<std::uint8_t>(bytes[index]);
        const auto second = static_cast<std::uint8_t>(bytes[index + 1]);
        return bigEndian ? char32_t((first << 8) | second) : char32_t((second << 8) | first);
    };
    for (std::size_t index = 0; index < bytes.size(); index += 2) {
        const char32_t unit = unitAt(index);
        if (isHighSurrogate(unit)) {
            // index + 3 is the last byte of the second unit. Testing it first keeps unitAt from
            // reading past the end when a high surrogate closes the text.
            if (index + 3 >= bytes.size() || !isLowSurrogate(unitAt(index + 2))) {
                return std::nullopt;
            }
            const char32_t low = unitAt(index + 2);
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Together with the loop's own step this moves past all four bytes of the pair.
            index += 2;
        } else if (isLowSurrogate(unit)) {
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

/// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes, so a
/// scan always moves on).
std::size_t sequenceLength(char lead)
{
    const auto byte = static_cast<std::uint8_t>(lead);
    if (byte >= 0xF0) {
        return 4;
    }
    if (byte >= 0xE0) {
        return 3;
    }
    if (byte >= 0xC0) {
        return 2;
    }
    return 1;
}

/// The code point at `index` of valid UTF-8 text, with its length in bytes.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t index)
{
    // The index must be inside the text. The length is cut to the bytes left, so a sequence broken
    // off at the end is not read beyond it.
    const std::size_t length = std::min(sequenceLength(text[index]), text.size() - index);
    const auto byte = static_cast<std::uint8_t>(text[index]);
    if (length == 1) {
        return {byte, 1};
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For 0xC3 0xA9 the value starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    char32_t value = byte & (0x7F >> length);
    for (std::size_t offset = 1; offset < length; ++offset) {
        value = (value << 6) | (static_cast<std::uint8_t>(text[index + offset]) & 0x3F);
    }
    return {value, length};
}

/// The length of the white space at `index` (0 when there is none).
std::size_t whitespaceLength(std::string_view text, std::size_t index)
{
    if (index >= text.size()) {
        return 0;
    }
    const auto [codePoint, length] = codePointAt(text, index);
    return PlatformKit::isWhitespaceOrNewline(codePoint) ? length : 0;
}

// Stops at the first character that is not white space or at the end, so the result is at most
// text.size() when the index starts within the text.
std::size_t skipWhitespace(std::string_view text, std::size_t index)
{
    while (const std::size_t length = whitespaceLength(text, index)) {
        index += length;
    }
    return index;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepts; whatever is not a digit or a lower-case letter is
// computed as an upper-case one.
char32_t hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<char32_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<char32_t>(c - 'a' + 10);
    }
    return static_cast<char32_t>(c - 'A' + 10);
}

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The slash belongs to this set, so a comment right after an unquoted text needs white space
// before it: "a//b" is read as one text.
bool isUnquotedCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

/// The old-style text form of property lists, restricted to what a strings table can
/// hold: a dictionary of texts, with or without its outer braces.
class OldStyleParser final {
public:
    explicit OldStyleParser(std::string_view text) : m_text(text) {}

    // Call it once per parser, since it reads on from m_index and does not reset it. Each turn of
    // the loop takes one entry up to its semicolon, and a syntax error discards the entries read
    // before it.
    std::optional<StringsFile::Table> parse()
    {
        StringsFile::Table table;
        if (!skipSpaceAndComments()) {
            return std::nullopt;
        }
        const bool braced = peek() == '{';
        if (braced) {
            ++m_index;
        }
        while (true) {
            if (!skipSpaceAndComments()) {
                return std::nullopt;
            }
            if (atEnd()) {
                // The end of the text closes a table without braces, but inside braces it means
                // that the closing one is missing.
                if (braced) {
                    return std::nullopt;
                }
                return table;
            }
            if (braced && peek() == '}') {
                ++m_index;
                // After the closing brace nothing but white space and comments may follow.
                if (!skipSpaceAndComments() || !atEnd()) {
                    return std::nullopt;
                }
                return table;
            }
            auto key = parseString();
            if (!key || !skipSpaceAndComments()) {
                return std::nullopt;
            }
            std::optional<std::string> value;
            if (peek() == ';') {
                value = *key;  // "key"; stands for "key" = "key";
            } else if (peek() == '=') {
                ++m_index;
                if (!skipSpaceAndComments()) {
                    return std::nullopt;
                }
                value = parseString();
                // The semicolon is required after the last entry as well.
                if (!value || !skipSpaceAndComments() || peek() != ';') {
                    return std::nullopt;
                }
            } else {
                return std::nullopt;
            }
            ++m_index;  // the ';'
            // A key that occurs twice keeps its last value.
            table.insert_or_assign(std::move(*key), std::move(*value));
        }
    }

private:
    bool atEnd() const { return m_index >= m_text.size(); }
    // The NUL at the end matches none of the characters the parser tests for, so callers can
    // compare without asking atEnd first.
    char peek() const { return atEnd() ? '\0' : m_text[m_index]; }

    /// False on an unterminated block comment.
    bool skipSpaceAndComments()
    {
        while (true) {
            m_index = skipWhitespace(m_text, m_index);
            // substr throws when the start is past the end. skipWhitespace stops at the end at the
            // latest, so m_index stays valid here.
            if (m_text.substr(m_index, 2) == "/*") {
                const std::size_t end = m_text.find("*/", m_index + 2);
                if (end == std::string_view::npos) {
                    return false;
                }
                m_index = end + 2;
            } else if (m_text.substr(m_index, 2) == "//") {
                const std::size_t end = m_text.find_first_of("\n\r", m_index);
                // The line break itself is left for the white space skip of the next turn.
                m_index = end == std::string_view::npos ? m_text.size() : end;
            } else {
                return true;
            }
        }
    }

    // A quoted text may be empty, but an unquoted one needs at least one character. Without that
    // rule a stray symbol would be read as an empty key.
    std::optional<std::string> parseString()
    {
        if (peek() == '"') {
            ++m_index;
            return parseQuotedRest();
        }
        const std::size_t start = m_index;
        while (!atEnd() && isUnquotedCharacter(peek())) {
            ++m_index;
        }
        if (m_index == start) {
            return std::nullopt;
        }
        return std::string(m_text.substr(start, m_index - start));
    }

    // Starts just after the opening quote and leaves m_index just after the closing one. Absent
    // means that the text ended first.
    std::optional<std::string> parseQuotedRest()
    {
        std::string out;
        std::optional<char32_t> pendingHigh;  // a \U high surrogate waiting for its partner
        // Must run before anything else is appended. A high surrogate without its partner then
        // becomes U+FFFD in its proper place.
        const auto flushPending = [&] {
            if (pendingHigh) {
                appendUtf8(out, 0xFFFD);
                pendingHigh.reset();
            }
        };
        while (!atEnd()) {
            const char c = m_text[m_index++];
            if (c == '"') {
                flushPending();
                return out;
            }
            if (c != '\\') {
                flushPending();
                // Multi-byte characters can be copied byte by byte, because their bytes are 0x80
                // or above and cannot be mistaken for a quote or a backslash.
                out += c;
                continue;
            }
            if (atEnd()) {
                return std::nullopt;
            }
            const char escaped = m_text[m_index++];
            if (escaped == 'U') {
                char32_t unit = 0;
                int digits = 0;
                // Takes up to four digits and accepts fewer: "\U41" before the closing quote gives
                // 0x41, the letter A. With no digit the unit stays 0.
                while (digits < 4 && !atEnd() && isHexDigit(peek())) {
                    unit = unit * 16 + hexValue(m_text[m_index++]);
                    ++digits;
                }
                if (pendingHigh && isLowSurrogate(unit)) {
                    appendUtf8(out, 0x10000 + ((*pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh.reset();
                    continue;
                }
                // Reached when the new unit does not complete a pair. Of two high surrogates in a
                // row the first is replaced and the second starts to wait.
                flushPending();
                if (isHighSurrogate(unit)) {
                    pendingHigh = unit;
                } else {
                    appendUtf8(out, isLowSurrogate(unit) ? char32_t{0xFFFD} : unit);
                }
                continue;
            }
            flushPending();
            if (isOctalDigit(escaped)) {
                char32_t value = static_cast<char32_t>(escaped - '0');
                // The first digit is already in value, so at most two more follow: "\101" goes 1,
                // 8, 65, the letter A.
                for (int digits = 1; digits < 3 && !atEnd() && isOctalDigit(peek()); ++digits) {
                    value = value * 8 + static_cast<char32_t>(m_text[m_index++] - '0');
                }
                appendUtf8(out, value);
                continue;
            }
            switch (escaped) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            default: out += escaped; break;  // \" \\ and anything else stand for themselves
            }
        }
        return std::nullopt;
    }

    std::string_view m_text;
    std::size_t m_index = 0;
};

// One value that is not a text, such as a number or a nested dictionary, rejects the whole table.
std::optional<StringsFile::Table> tableFromPropertyList(const nlohmann::json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    StringsFile::Table table;
    for (const auto& [key, text] : value.items()) {
        if (!text.is_string()) {
            return std::nullopt;
        }
        table.emplace(key, text.get<std::string>());
    }
    return table;
}

/// One quoted group of the pair scan, starting just after its opening quote: escape
/// pairs or characters other than quote and backslash, up to the closing quote.
/// Returns the index just past the closing quote, or absent.
std::optional<std::size_t> scanQuotedGroup(std::string_view text, std::size_t index)
{
    while (index < text.size()) {
        const char c = text[index];
        if (c == '"') {
            return index + 1;
        }
        if (c == '\\') {
            if (index + 1 >= text.size()) {
                return std::nullopt;
            }
            // Steps over the backslash and the whole character after it. An escaped quote
            // therefore does not end the group, and the index does not land inside a multi-byte
            // character.
            index += 1 + codePointAt(text, index + 1).second;
        } else {
            ++index;
        }
    }
    return std::nullopt;
}

}  // namespace

// A byte order mark decides the encoding; without one the bytes must be valid UTF-8. Empty input
// is valid and gives an empty text.
std::optional<std::string> StringsFile::decodeText(std::string_view bytes)
{
    if (bytes.starts_with("\xFE\xFF")) {
        return decodeUtf16(bytes.substr(2), true);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return decodeUtf16(bytes.substr(2), false);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // Dropped so that the mark does not reach the parsers in front of the first key or tag.
        bytes.remove_prefix(3);
    }
    // The lossy decoder changes exactly the invalid sequences, so equality means valid.
    if (PlatformKit::decodeUtf8Lossy(bytes) != bytes) {
        return std::nullopt;
    }
    return std::string(bytes);
}

std::optional<StringsFile::Table> StringsFile::parsePropertyListText(std::string_view text)
{
    std::optional<Table> table;
    const std::size_t start = skipWhitespace(text, 0);
    if (start < text.size() && text[start] == '<') {
        if (const auto value = PlatformKit::parsePropertyList(std::string(text))) {
            table = tableFromPropertyList(*value);
        }
    } else {
        table = OldStyleParser(text).parse();
    }
    // A table without entries counts as a failure, so a text of nothing but comments gives absent,
    // not an empty table.
    if (!table || table->empty()) {
        return std::nullopt;
    }
    return table;
}

// Collects whatever has the form "key" = "value"; and passes over the rest. It returns an empty
// table where the strict parser would give absent. Comments get no special treatment, so a pair
// written inside one is taken too.
StringsFile::Table StringsFile::parsePairs(std::string_view text)
{
    Table table;
    std::size_t start = text.find('"');
    while (start != std::string_view::npos) {
        // Try a whole pair at this quote; on failure the next quote is the next start,
        // as a regular-expression search would go on.
        std::size_t next = start + 1;
        if (const auto keyEnd = scanQuotedGroup(text, start + 1)) {
            std::size_t index = skipWhitespace(text, *keyEnd);
            if (index < text.size() && text[index] == '=') {
                index = skipWhitespace(text, index + 1);
                if (index < text.size() && text[index] == '"') {
                    if (const auto valueEnd = scanQuotedGroup(text, index + 1)) {
                        const std::size_t semicolon = skipWhitespace(text, *valueEnd);
                        if (semicolon < text.size() && text[semicolon] == ';') {
                            // Both quotes are cut off. For "ab" = "c"; the start is 0 and keyEnd
                            // is 4, so the key is the 4 - 0 - 2 = 2 characters from index 1.
                            const auto key = text.substr(start + 1, *keyEnd - start - 2);
                            const auto value = text.substr(index + 1, *valueEnd - index - 2);
                            table.insert_or_assign(unescapePairText(key), unescapePairText(value));
                            // Continuing after the semicolon keeps the quotes of this pair from
                            // being tried as the start of another.
                            next = semicolon + 1;
                        }
                    }
                }
            }
        }
        start = text.find('"', next);
    }
    return table;
}

// Knows three control escapes; for others the backslash is dropped and the character stays. Unlike
// OldStyleParser it does not read numeric escapes, so "\U0041" becomes "U0041".
std::string StringsFile::unescapePairText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[index] != '\\' || index + 1 == text.size()) {
            out += text[index];
            continue;
        }
        const char escaped = text[++index];
        switch (escaped) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += escaped; break;  // the rest of a multi-byte character follows unchanged
        }
    }
    return out;
}

// An unreadable file, undecodable bytes, a syntax error and an empty table all give the same
// absent result, so the caller cannot tell them apart.
std::optional<StringsFile::Table> StringsFile::readTable(const std::string& path)
{
    const auto bytes = PlatformKit::readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    const auto text = decodeText(*bytes);
    if (!text) {
        return std::nullopt;
    }
    return parsePropertyListText(*text);
}
