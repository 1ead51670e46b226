#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PluginKit {

/// A plug-in version: three numbers and an optional pre-release tag. Parsing never
/// fails: whatever cannot be read counts 0.
struct SemVer {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    std::optional<std::string> prerelease;  ///< the text after the first "-" that follows the numbers

    /// Trims white space and every "v"/"V" at both ends, cuts the tag at the first "-",
    /// and reads up to three "."-separated decimal numbers (empty pieces skipped; a
    /// missing or unreadable piece is 0). "+" is no build-metadata marker.
    [[nodiscard]] static SemVer parse(std::string_view text);

    /// "major.minor.patch", then "-" and the tag when it is present and not empty.
    [[nodiscard]] std::string description() const;

    /// Both bounds inclusive; an absent or empty bound is no bound. Bounds are parsed
    /// with `parse`.
    [[nodiscard]] bool satisfies(const std::optional<std::string>& minVersion,
                                 const std::optional<std::string>& maxVersion) const;

    /// Numbers first; with equal numbers a tagged version is below the untagged one, and
    /// two tags compare as plain strings (so "alpha.10" < "alpha.2").
    friend bool operator<(const SemVer& a, const SemVer& b);
    friend bool operator>(const SemVer& a, const SemVer& b) { return b < a; }
    friend bool operator<=(const SemVer& a, const SemVer& b) { return !(b < a); }
    friend bool operator>=(const SemVer& a, const SemVer& b) { return !(a < b); }
    bool operator==(const SemVer&) const = default;
};

bool operator<(const SemVer& a, const SemVer& b);

}  // namespace PluginKit
