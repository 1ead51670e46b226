#pragma once

#include "LocalizationKit/AppLanguage.h"
#include "LocalizationKit/TranslationCoverage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SettingsUIKit {

/// The language picker with the translation-coverage warning under it. The selection
/// lives with its owner (the localization manager); the section computes what to show
/// for the selection it is given, anew on every redraw.
struct LanguageSettingsSection {
    using LabelFunction = std::function<std::string(LocalizationKit::AppLanguage)>;

    /// The warning line's accessibility identifier.
    static constexpr std::string_view noticeIdentifier = "translation-coverage-notice";
    /// The warning line's symbol.
    static constexpr std::string_view noticeSymbol = "exclamationmark.triangle";

    struct Option {
        LocalizationKit::AppLanguage language = LocalizationKit::AppLanguage::system;
        std::string label;  ///< shown verbatim
        bool operator==(const Option&) const = default;
    };

    std::string title;  ///< the picker's label, verbatim
    LabelFunction label;
    std::optional<LocalizationKit::TranslationCoverage> coverage;  ///< absent: never a warning

    /// Always the three languages, in the order system, korean, english.
    [[nodiscard]] std::vector<Option> options() const;
    /// The coverage notice for the selected language; absent without a coverage or
    /// when it counts nothing.
    [[nodiscard]] std::optional<std::string> notice(LocalizationKit::AppLanguage selection,
                                                    const std::vector<std::string>& preferredLanguages) const;
};

}  // namespace SettingsUIKit
