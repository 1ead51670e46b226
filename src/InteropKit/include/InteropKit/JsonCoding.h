#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

/// Strict typed reading and writing shared by the interop records: a missing member,
/// a null where a value is needed or a wrong type throws PlatformKit::JsonDecodeError.
namespace InteropKit::JsonCoding {

/// A record that writes itself as JSON (`toJson()`, members in declaration order).
template <class T>
concept JsonEncodable = requires(const T& value) {
    { value.toJson() } -> std::convertible_to<PlatformKit::JsonValue>;
};

/// A record that reads itself from JSON (`T::fromJson(json)`).
template <class T>
concept JsonDecodable = requires(const nlohmann::json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

/// One value of type T.
template <class T>
[[nodiscard]] T decodeValue(const nlohmann::json& json)
{
    if constexpr (JsonDecodable<T>) {
        return T::fromJson(json);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return json;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) {
            throw PlatformKit::JsonDecodeError("expected a string");
        }
        return json.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) {
            throw PlatformKit::JsonDecodeError("expected a boolean");
        }
        return json.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!json.is_number_integer()) {
            throw PlatformKit::JsonDecodeError("expected an integer");
        }
        return json.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) {
            throw PlatformKit::JsonDecodeError("expected a number");
        }
        return json.get<T>();
    } else {
        static_assert(IsVector<T>::value, "no JSON reading for this type");
        if (!json.is_array()) {
            throw PlatformKit::JsonDecodeError("expected an array");
        }
        T values;
        values.reserve(json.size());
        for (const nlohmann::json& element : json) {
            values.push_back(decodeValue<typename T::value_type>(element));
        }
        return values;
    }
}

/// A required member: absent or null throws, as does a wrong type.
template <class T>
[[nodiscard]] T decodeMember(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object()) {
        throw PlatformKit::JsonDecodeError("expected an object");
    }
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        throw PlatformKit::JsonDecodeError("missing value for key \"" + key + "\"");
    }
    try {
        return decodeValue<T>(*member);
    } catch (const PlatformKit::JsonDecodeError& error) {
        throw PlatformKit::JsonDecodeError("key \"" + key + "\": " + error.what());
    }
}

/// An optional member: absent or null gives none; a wrong type throws.
template <class T>
[[nodiscard]] std::optional<T> decodeOptionalMember(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object()) {
        throw PlatformKit::JsonDecodeError("expected an object");
    }
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    return decodeMember<T>(object, key);
}

/// A list of records written one by one.
template <JsonEncodable T>
[[nodiscard]] PlatformKit::JsonValue encodeList(const std::vector<T>& values)
{
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const T& value : values) {
        list.push_back(value.toJson());
    }
    return list;
}

}  // namespace InteropKit::JsonCoding
