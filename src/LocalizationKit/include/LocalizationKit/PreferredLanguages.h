#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <vector>

/// The user's preferred languages, most preferred first, as the locale variables give
/// them, and the rule that picks one of a set of available languages for them.
namespace LocalizationKit::PreferredLanguages {

/// From the environment: the entries of LANGUAGE (a colon list), then the locale that
/// governs messages (the first set of LC_ALL, LC_MESSAGES, LANG). Each entry is reduced
/// to its language code ("ko_KR.UTF-8" and "ko-KR" give "ko"); "C", "POSIX" and empty
/// entries are skipped; a code appears once, at its first place.
[[nodiscard]] std::vector<std::string> fromEnvironment(const PlatformKit::EnvironmentMap& env);

/// `fromEnvironment` of the process environment.
[[nodiscard]] std::vector<std::string> current();

/// The first available code (in the order given) that fits the first preferred
/// language that any code fits: the code equals the preferred language, or equals its
/// base (the first non-empty piece before a "-"), or begins with the base and "-".
/// Absent when no preferred language fits any code.
[[nodiscard]] std::optional<std::string> match(const std::vector<std::string>& available,
                                               const std::vector<std::string>& preferred);

}  // namespace LocalizationKit::PreferredLanguages
