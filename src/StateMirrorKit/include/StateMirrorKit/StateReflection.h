#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/URL.h"

#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// A value's stored properties turned into a flat state map, for tools that publish
/// their model without assembling the map by hand.
///
/// C++ has no reflection, so a type takes part by describing itself: a member
/// `std::vector<StateProperty> stateProperties() const` lists its stored properties, in
/// declaration order, each with its label and its value made by `reflect`. Enumerations
/// take part through a free function `caseName(value)` found by argument-dependent lookup.
namespace StateMirrorKit {

struct StateProperty;

/// A value as the state mirror sees it: what kind it is and, for a scalar, its content.
struct ReflectedValue {
    enum class Kind {
        text,        ///< a string
        boolean,
        integer,     ///< a 64-bit (platform-width) integer
        integer32,   ///< a 32-bit integer
        real,        ///< a double
        realFloat,   ///< a float
        date,
        url,
        enumCase,    ///< an enumeration case; `text` is its name
        optional,    ///< `children` holds the wrapped value, or nothing when empty
        collection,  ///< a list, dictionary or set; `count` is its number of elements
        record,      ///< anything else: a record, a class instance, a wrapper
    };

    Kind kind = Kind::record;
    std::string typeName;  ///< the runtime type name where it matters ("Published<…>")
    std::string text;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    float realFloat = 0;
    PlatformKit::TimePoint date{};
    std::size_t count = 0;
    std::vector<StateProperty> children;  ///< a record's stored properties; an optional's value
};

/// One stored property: its label (none for an unlabelled child) and its value.
struct StateProperty {
    std::optional<std::string> label;
    ReflectedValue value;
};

/// The storage of a property that an observable model publishes. It is reflected as a
/// wrapper whose type name begins with "Published<" and whose one child is the value, so
/// a property listed as "_name" is published under "name" with the wrapped value.
template <class T>
struct Published {
    T value{};
};

template <class T>
[[nodiscard]] ReflectedValue reflect(const T& value);

namespace ReflectionDetail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsPublished : std::false_type {};
template <class T>
struct IsPublished<Published<T>> : std::true_type {};

template <class T>
concept Describes = requires(const T& value) {
    { value.stateProperties() } -> std::convertible_to<std::vector<StateProperty>>;
};

template <class T>
concept NamedCase = std::is_enum_v<T> && requires(const T& value) {
    { caseName(value) } -> std::convertible_to<std::string_view>;
};

}  // namespace ReflectionDetail

template <class T>
ReflectedValue reflect(const T& value)
{
    using Kind = ReflectedValue::Kind;
    ReflectedValue reflected;
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        reflected.kind = Kind::text;
        reflected.text = std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        reflected.kind = Kind::boolean;
        reflected.boolean = value;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        reflected.kind = Kind::integer32;
        reflected.integer = value;
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        // Only the signed integers are scalars; an unsigned value is published while it
        // fits one, and from 2^63 on it stays out rather than turning negative.
        if (static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(INT64_MAX)) {
            reflected.kind = Kind::integer;
            reflected.integer = static_cast<std::int64_t>(value);
        }
    } else if constexpr (std::is_integral_v<T>) {
        reflected.kind = Kind::integer;
        reflected.integer = static_cast<std::int64_t>(value);
    } else if constexpr (std::is_same_v<T, double>) {
        reflected.kind = Kind::real;
        reflected.real = value;
    } else if constexpr (std::is_same_v<T, float>) {
        reflected.kind = Kind::realFloat;
        reflected.realFloat = value;
    } else if constexpr (std::is_same_v<T, PlatformKit::TimePoint>) {
        reflected.kind = Kind::date;
        reflected.date = value;
    } else if constexpr (std::is_same_v<T, PlatformKit::URL>) {
        reflected.kind = Kind::url;
        reflected.text = value.text();
    } else if constexpr (ReflectionDetail::NamedCase<T>) {
        reflected.kind = Kind::enumCase;
        reflected.text = std::string(std::string_view(caseName(value)));
    } else if constexpr (ReflectionDetail::IsOptional<T>::value) {
        reflected.kind = Kind::optional;
        if (value) {
            reflected.children.push_back(StateProperty{"some", reflect(*value)});
        }
    } else if constexpr (ReflectionDetail::IsPublished<T>::value) {
        reflected.typeName = "Published<value>";
        reflected.children.push_back(StateProperty{"value", reflect(value.value)});
    } else if constexpr (ReflectionDetail::Describes<T>) {
        reflected.children = value.stateProperties();
    } else if constexpr (std::ranges::sized_range<T>) {
        reflected.kind = Kind::collection;
        reflected.count = static_cast<std::size_t>(std::ranges::size(value));
    }
    return reflected;
}

/// A labelled property for a `stateProperties()` list.
template <class T>
[[nodiscard]] StateProperty property(std::string label, const T& value)
{
    return StateProperty{std::move(label), reflect(value)};
}

}  // namespace StateMirrorKit

namespace StateMirrorKit::StateMirror {

/// The flat state map of a value: its labelled children in order, a leading "_" dropped
/// from the key (a later key replaces an earlier equal one), a "Published<" wrapper under
/// a "_" label replaced by its wrapped value, each converted by `jsonScalar`; a child that
/// converts to nothing is left out.
[[nodiscard]] PlatformKit::JsonValue reflectSummary(const ReflectedValue& value);

/// The JSON scalar of a value: text, Boolean, integers, numbers (a float widened to the
/// nearest double), a date as ISO-8601 text, a URL as its text, an enumeration as its
/// case name, an optional as its value (none when empty), a collection as its element
/// count; none for anything else.
[[nodiscard]] std::optional<PlatformKit::JsonValue> jsonScalar(const ReflectedValue& value);

/// The value inside a wrapper: breadth first, at most four levels down, the first child
/// that is a text, Boolean, integer, number, date or URL, unconverted; none otherwise.
[[nodiscard]] std::optional<ReflectedValue> publishedValue(const ReflectedValue& wrapper);

/// Publishes the state map of the value as the app's state; never reports anything.
void autoPublish(std::string_view app, const ReflectedValue& value);

template <class T>
void autoPublish(std::string_view app, const T& value)
{
    autoPublish(app, reflect(value));
}

}  // namespace StateMirrorKit::StateMirror
