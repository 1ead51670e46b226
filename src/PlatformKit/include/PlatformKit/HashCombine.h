#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Hashing of records over the same fields as their equality.
namespace PlatformKit::HashCombine {

/// Mixes the hash of `value` into `seed` (the boost::hash_combine recipe, 64-bit constant).
template <class T>
void mix(std::size_t& seed, const T& value);
/// An absent value hashes apart from every present one.
template <class T>
void mix(std::size_t& seed, const std::optional<T>& value);
/// Element by element, in order, with the length.
template <class T>
void mix(std::size_t& seed, const std::vector<T>& values);

template <class T>
void mix(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void mix(std::size_t& seed, const std::optional<T>& value)
{
    mix(seed, value.has_value());
    if (value) {
        mix(seed, *value);
    }
}

template <class T>
void mix(std::size_t& seed, const std::vector<T>& values)
{
    mix(seed, values.size());
    for (const T& value : values) {
        mix(seed, value);
    }
}

/// The fields mixed in order, starting from 0.
template <class... Fields>
[[nodiscard]] std::size_t combined(const Fields&... fields)
{
    std::size_t seed = 0;
    (mix(seed, fields), ...);
    return seed;
}

}  // namespace PlatformKit::HashCombine
