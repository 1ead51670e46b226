/*
 * Builds the language picker's choices and passes on the notice that the coverage, when set, gives
 * for a selection.
 */
#include "SettingsUIKit/LanguageSettingsSection.h"

#include "SettingsUIKit/SettingsUIStrings.h"

using namespace SettingsUIKit;

std::vector<LanguageSettingsSection::Option> LanguageSettingsSection::options() const
{
    std::vector<Option> result;
    for (const LocalizationKit::AppLanguage language : LocalizationKit::allAppLanguages) {
        // A label function, when set, names every language; the built-in names are not a fallback
        // for single ones.
        result.push_back({language, label ? label(language) : SettingsUIStrings::languageLabel(language)});
    }
    return result;
}

std::optional<std::string> LanguageSettingsSection::notice(LocalizationKit::AppLanguage selection,
                                                          const std::vector<std::string>& preferredLanguages) const
{
    if (!coverage) {
        return std::nullopt;
    }
    return coverage->notice(selection, preferredLanguages);
}
