#include "PlatformKit/Json.h"

#include "PlatformKit/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

using namespace PlatformKit;

namespace {

class JsonWriter final {
public:
    explicit JsonWriter(const JsonWriteOptions& options) : m_options(options) {}

    void write(const JsonValue& value, int depth)
    {
        switch (value.type()) {
        case JsonValue::value_t::null:
            m_out += "null";
            return;
        case JsonValue::value_t::boolean:
            m_out += value.get<bool>() ? "true" : "false";
            return;
        case JsonValue::value_t::number_integer:
            m_out += std::to_string(value.get<std::int64_t>());
            return;
        case JsonValue::value_t::number_unsigned:
            m_out += std::to_string(value.get<std::uint64_t>());
            return;
        case JsonValue::value_t::number_float:
            writeDouble(value.get<double>());
            return;
        case JsonValue::value_t::string:
            writeString(value.get_ref<const std::string&>());
            return;
        case JsonValue::value_t::array:
            writeArray(value, depth);
            return;
        case JsonValue::value_t::object:
            writeObject(value, depth);
            return;
        case JsonValue::value_t::binary:
            throw JsonEncodeError("Binary data cannot be written as JSON");
        case JsonValue::value_t::discarded:
            throw JsonEncodeError("A discarded value cannot be written as JSON");
        }
    }

    [[nodiscard]] std::string take() { return std::move(m_out); }

private:
    void newline(int depth)
    {
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    // The pretty form of an empty container has an empty line inside, as the
    // platform serializer writes it.
    void writeEmpty(char open, char close, int depth)
    {
        m_out += open;
        if (m_options.pretty) {
            m_out += '\n';
            newline(depth);
        }
        m_out += close;
    }

    void writeArray(const JsonValue& array, int depth)
    {
        if (array.empty()) {
            writeEmpty('[', ']', depth);
            return;
        }
        m_out += '[';
        bool first = true;
        for (const auto& element : array) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            if (m_options.pretty) {
                newline(depth + 1);
            }
            write(element, depth + 1);
        }
        if (m_options.pretty) {
            newline(depth);
        }
        m_out += ']';
    }

    void writeObject(const JsonValue& object, int depth)
    {
        if (object.empty()) {
            writeEmpty('{', '}', depth);
            return;
        }
        std::vector<JsonValue::const_iterator> members;
        members.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            members.push_back(it);
        }
        if (m_options.sortedKeys) {
            // std::string compares as unsigned bytes: UTF-8 byte order is code point order.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.key() < b.key(); });
        }
        m_out += '{';
        bool first = true;
        for (const auto& member : members) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            if (m_options.pretty) {
                newline(depth + 1);
            }
            writeString(member.key());
            m_out += m_options.pretty ? " : " : ":";
            write(member.value(), depth + 1);
        }
        if (m_options.pretty) {
            newline(depth);
        }
        m_out += '}';
    }

    void writeString(const std::string& raw)
    {
        // Text that is not UTF-8 would make the whole document unreadable.
        const std::string text = decodeUtf8Lossy(raw);
        m_out += '"';
        forEachCharacterOnOneLine(text, [this](std::string_view bytes, std::optional<char32_t> codePoint, bool shown) {
            const char32_t character = codePoint.value_or(U'\uFFFD');
            switch (character) {
            case U'"':
                m_out += "\\\"";
                break;
            case U'\\':
                m_out += "\\\\";
                break;
            case U'/':
                m_out += m_options.escapeSlashes ? "\\/" : "/";
                break;
            case U'\n':
                m_out += "\\n";
                break;
            case U'\r':
                m_out += "\\r";
                break;
            case U'\t':
                m_out += "\\t";
                break;
            case U'\b':
                m_out += "\\b";
                break;
            case U'\f':
                m_out += "\\f";
                break;
            default:
                // What the terminal rule shows visibly (controls, C1, DEL, bidi, format and
                // default-ignorable characters) is escaped, so that a reader of the JSON
                // sees it and a program reads the same text back.
                if (shown) {
                    writeEscaped(character);
                } else {
                    m_out.append(bytes);
                }
            }
        });
        m_out += '"';
    }

    // \uXXXX, beyond the first plane as its UTF-16 surrogate pair.
    void writeEscaped(char32_t character)
    {
        if (character > 0xFFFF) {
            const char32_t offset = character - 0x10000;
            writeUnit(0xD800 + (offset >> 10));
            writeUnit(0xDC00 + (offset & 0x3FF));
        } else {
            writeUnit(character);
        }
    }

    void writeUnit(char32_t unit)
    {
        static constexpr std::string_view hex = "0123456789abcdef";
        m_out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            m_out += hex[(unit >> shift) & 0x0F];
        }
    }

    // Shortest text that reads back as the same double, in the encoder's layout:
    // plain decimals from 1e-4 up to 2^53 (an integral value without ".0"),
    // exponent form ("1e+16", "1e-05") outside that range.
    void writeDouble(double value)
    {
        if (!std::isfinite(value)) {
            throw JsonEncodeError("A number that is not finite cannot be written as JSON");
        }
        const double magnitude = std::fabs(value);
        const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
        std::array<char, 64> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          plain ? std::chars_format::fixed : std::chars_format::scientific);
        m_out.append(buffer.data(), result.ptr);
    }

    const JsonWriteOptions& m_options;
    std::string m_out;
};

/// The UTF-16 unit of the four hex digits at `at`, if they are four hex digits.
std::optional<char32_t> hexUnit(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    std::uint32_t unit = 0;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + 4, unit, 16);
    if (error != std::errc() || end != begin + 4) {
        return std::nullopt;
    }
    return static_cast<char32_t>(unit);
}

bool isSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

/// The text with each \u escape of a surrogate that is not half of a pair written as
/// \ufffd (the same length), which the parser would refuse as a whole document. Every
/// backslash of valid JSON begins an escape, so reading escape by escape never takes the
/// second half of "\\" for the start of one. Absent when there is nothing to mend.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text)
{
    std::optional<std::string> mended;
    std::size_t position = text.find('\\');
    while (position != std::string_view::npos && position + 1 < text.size()) {
        std::size_t next = position + 2;
        if (text[position + 1] == 'u') {
            if (const auto unit = hexUnit(text, position + 2); unit && isSurrogate(*unit)) {
                next = position + 6;
                const bool high = *unit <= 0xDBFF;
                const auto low = high && text.substr(next, 2) == "\\u" ? hexUnit(text, next + 2) : std::nullopt;
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    next += 6;
                } else {
                    if (!mended) {
                        mended.emplace(text);
                    }
                    mended->replace(position + 2, 4, "fffd");
                }
            }
        }
        position = text.find('\\', next);
    }
    return mended;
}

}  // namespace

std::string PlatformKit::writeJson(const JsonValue& value, const JsonWriteOptions& options)
{
    JsonWriter writer(options);
    writer.write(value, 0);
    return writer.take();
}

nlohmann::json PlatformKit::parseJson(std::string_view text)
{
    const std::optional<std::string> mended = withLoneSurrogatesReplaced(text);
    if (mended) {
        text = *mended;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (const nlohmann::json::parse_error& error) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string message = error.what();
        if (const std::size_t tagEnd = message.find("] "); message.starts_with("[json.exception") &&
                                                           tagEnd != std::string::npos) {
            message.erase(0, tagEnd + 2);
        }
        throw JsonDecodeError("The data is not valid JSON: " + message, JsonDecodeError::Kind::notJson);
    }
}

std::optional<nlohmann::json> PlatformKit::parseJsonIfValid(std::string_view text)
{
    const std::optional<std::string> mended = withLoneSurrogatesReplaced(text);
    if (mended) {
        text = *mended;
    }
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}
