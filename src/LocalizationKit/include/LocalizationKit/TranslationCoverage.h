#pragma once

#include "LocalizationKit/AppLanguage.h"

#include <optional>
#include <string>
#include <vector>

namespace LocalizationKit {

/// How many screen texts of an application are not yet wired to localization keys,
/// and the notice the language settings show about them.
struct TranslationCoverage {
    long long hardcodedUICount = 0;

    TranslationCoverage() = default;
    /// A negative count is taken as 0.
    explicit TranslationCoverage(long long count) : hardcodedUICount(count < 0 ? 0 : count) {}

    [[nodiscard]] static TranslationCoverage complete() { return {}; }
    [[nodiscard]] bool isComplete() const { return hardcodedUICount == 0; }
    [[nodiscard]] bool isIncomplete() const { return !isComplete(); }

    /// Nothing when the count is 0; else the Korean notice for `korean`, or for `system`
    /// when the first preferred language begins with "ko"; else the English one.
    [[nodiscard]] std::optional<std::string> notice(AppLanguage shown) const;
    /// The same, with the user's preferred languages given (most preferred first).
    [[nodiscard]] std::optional<std::string> notice(AppLanguage shown, const std::vector<std::string>& preferredLanguages) const;

    bool operator==(const TranslationCoverage&) const = default;
};

}  // namespace LocalizationKit
