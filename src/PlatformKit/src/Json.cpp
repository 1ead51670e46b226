#include "PlatformKit/Json.h"

#include "PlatformKit/JsonDecoder.h"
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
        static constexpr std::string_view hex = "0123456789abcdef";
        m_out += '"';
        for (const char c : text) {
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '/':
                m_out += m_options.escapeSlashes ? "\\/" : "/";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[static_cast<unsigned char>(c) >> 4];
                    m_out += hex[static_cast<unsigned char>(c) & 0x0F];
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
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

}  // namespace

std::string PlatformKit::writeJson(const JsonValue& value, const JsonWriteOptions& options)
{
    JsonWriter writer(options);
    writer.write(value, 0);
    return writer.take();
}

nlohmann::json PlatformKit::parseJson(std::string_view text)
{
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
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// Kept while callers move over to JsonDecoder.
std::string JsonField::requiredString(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).requiredString(key);
}

std::optional<std::string> JsonField::optionalString(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).optionalString(key);
}

std::optional<std::string> JsonField::lenientString(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).lenientString(key);
}

long long JsonField::requiredInt(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).requiredInt(key);
}

std::optional<long long> JsonField::optionalInt(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).optionalInt(key);
}

std::optional<long long> JsonField::lenientInt(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).lenientInt(key);
}

double JsonField::requiredDouble(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).requiredDouble(key);
}

std::optional<double> JsonField::optionalDouble(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).optionalDouble(key);
}

bool JsonField::requiredBool(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).requiredBool(key);
}

std::optional<bool> JsonField::optionalBool(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).optionalBool(key);
}

std::optional<bool> JsonField::lenientBool(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).lenientBool(key);
}

std::vector<std::string> JsonField::stringArray(const nlohmann::json& object, std::string_view key)
{
    return JsonDecoder(object).stringArray(key);
}

std::optional<std::vector<std::string>> JsonField::optionalStringArray(const nlohmann::json& object,
                                                                       std::string_view key)
{
    return JsonDecoder(object).optionalStringArray(key);
}
