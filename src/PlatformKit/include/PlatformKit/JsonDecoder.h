#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/JsonDecodeError.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace PlatformKit {

/// Strict, typed reading of one JSON value that knows where it sits in the document,
/// so every failure is a JsonDecodeError naming the key path ("apps[2].slug").
///
/// Members come in three strengths: "required" fails when the member is absent, null
/// or of the wrong type; "optional" gives absent for an absent or null member and fails
/// for a wrong type; "lenient" gives absent for anything unusable and never fails.
/// The decoder refers to the value; the value must outlive it.
class JsonDecoder final {
public:
    explicit JsonDecoder(const nlohmann::json& value, JsonPath path = {});

    [[nodiscard]] const nlohmann::json& json() const { return *m_value; }
    [[nodiscard]] const JsonPath& path() const { return m_path; }

    // The value itself.
    void requireObject() const;
    void requireArray() const;
    [[nodiscard]] std::string string() const;
    /// An integer in range; an integral number such as 3.0 counts, 3.5 does not.
    [[nodiscard]] long long integer() const;
    [[nodiscard]] double number() const;
    [[nodiscard]] bool boolean() const;
    [[nodiscard]] std::vector<std::string> strings() const;
    /// The array's elements, each with its index added to the path.
    [[nodiscard]] std::vector<JsonDecoder> elements() const;

    /// Decodes this value with `decode`, which takes a JsonDecoder or the raw JSON. A
    /// failure inside a raw-JSON reader gets this value's path in front of its own.
    template <class Decode>
    [[nodiscard]] auto as(Decode&& decode) const;
    /// Every element of the array decoded with `decode`.
    template <class Decode>
    [[nodiscard]] auto map(Decode&& decode) const;

    // Members. The value must be an object, except for the lenient ones.
    /// Present and not null.
    [[nodiscard]] bool has(std::string_view key) const;
    /// The member of any type; absent or null fails.
    [[nodiscard]] JsonDecoder required(std::string_view key) const;
    /// The member of any type; absent when absent or null.
    [[nodiscard]] std::optional<JsonDecoder> optional(std::string_view key) const;

    [[nodiscard]] std::string requiredString(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> optionalString(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> lenientString(std::string_view key) const;
    [[nodiscard]] long long requiredInt(std::string_view key) const;
    [[nodiscard]] std::optional<long long> optionalInt(std::string_view key) const;
    [[nodiscard]] std::optional<long long> lenientInt(std::string_view key) const;
    [[nodiscard]] double requiredDouble(std::string_view key) const;
    [[nodiscard]] std::optional<double> optionalDouble(std::string_view key) const;
    [[nodiscard]] std::optional<double> lenientDouble(std::string_view key) const;
    [[nodiscard]] bool requiredBool(std::string_view key) const;
    [[nodiscard]] std::optional<bool> optionalBool(std::string_view key) const;
    [[nodiscard]] std::optional<bool> lenientBool(std::string_view key) const;
    [[nodiscard]] std::vector<std::string> requiredStringArray(std::string_view key) const;
    /// Absent or null gives an empty list.
    [[nodiscard]] std::vector<std::string> stringArray(std::string_view key) const;
    [[nodiscard]] std::optional<std::vector<std::string>> optionalStringArray(std::string_view key) const;
    /// An ISO-8601 date text.
    [[nodiscard]] TimePoint requiredDate(std::string_view key) const;
    [[nodiscard]] std::optional<TimePoint> optionalDate(std::string_view key) const;
    /// A UUID text in any letter case, answered in upper-case canonical form.
    [[nodiscard]] std::string requiredUuid(std::string_view key) const;

    [[nodiscard]] JsonDecoder requiredObject(std::string_view key) const;
    [[nodiscard]] std::optional<JsonDecoder> optionalObject(std::string_view key) const;

    /// A member decoded with `decode` (see as()).
    template <class Decode>
    [[nodiscard]] auto required(std::string_view key, Decode&& decode) const;
    template <class Decode>
    [[nodiscard]] auto optional(std::string_view key, Decode&& decode) const;
    /// An array member, each element decoded with `decode`; absent or null fails.
    template <class Decode>
    [[nodiscard]] auto requiredArray(std::string_view key, Decode&& decode) const;
    /// An array member, each element decoded with `decode`; absent or null gives an empty list.
    template <class Decode>
    [[nodiscard]] auto array(std::string_view key, Decode&& decode) const;

private:
    [[nodiscard]] JsonPath pathWith(std::string_view key) const;
    [[nodiscard]] const nlohmann::json* member(std::string_view key) const;
    [[nodiscard]] const nlohmann::json* lenientMember(std::string_view key) const;
    [[noreturn]] void failType(JsonDecodeError::Expected expected) const;

    const nlohmann::json* m_value;
    JsonPath m_path;
};

template <class Decode>
auto JsonDecoder::as(Decode&& decode) const
{
    if constexpr (std::is_invocable_v<Decode, const JsonDecoder&>) {
        return std::invoke(std::forward<Decode>(decode), *this);
    } else {
        try {
            return std::invoke(std::forward<Decode>(decode), json());
        } catch (const JsonDecodeError& error) {
            throw error.within(m_path);
        }
    }
}

template <class Decode>
auto JsonDecoder::map(Decode&& decode) const
{
    const std::vector<JsonDecoder> all = elements();
    std::vector<std::decay_t<decltype(all.front().as(decode))>> decoded;
    decoded.reserve(all.size());
    for (const JsonDecoder& element : all) {
        decoded.push_back(element.as(decode));
    }
    return decoded;
}

template <class Decode>
auto JsonDecoder::required(std::string_view key, Decode&& decode) const
{
    return required(key).as(std::forward<Decode>(decode));
}

template <class Decode>
auto JsonDecoder::optional(std::string_view key, Decode&& decode) const
{
    const std::optional<JsonDecoder> found = optional(key);
    using Value = std::decay_t<decltype(found->as(decode))>;
    if (!found) {
        return std::optional<Value>{};
    }
    return std::optional<Value>{found->as(std::forward<Decode>(decode))};
}

template <class Decode>
auto JsonDecoder::requiredArray(std::string_view key, Decode&& decode) const
{
    return required(key).map(std::forward<Decode>(decode));
}

template <class Decode>
auto JsonDecoder::array(std::string_view key, Decode&& decode) const
{
    const std::optional<JsonDecoder> found = optional(key);
    using List = std::decay_t<decltype(found->map(decode))>;
    if (!found) {
        return List{};
    }
    return found->map(std::forward<Decode>(decode));
}

}  // namespace PlatformKit
