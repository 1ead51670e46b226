#pragma once

#include <concepts>
#include <string_view>

namespace LocalizationKit {

/// A type whose values name localization keys: `rawValue()` gives the key text. Every
/// lookup that takes a key as text also takes such a value.
template <typename Key>
concept LocalizationKey = requires(const Key& key) {
    { rawValue(key) } -> std::convertible_to<std::string_view>;
};

}  // namespace LocalizationKit
