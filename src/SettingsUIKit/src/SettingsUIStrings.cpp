/*
 * Supplies the built-in language names; Korean and English are each written in their own language,
 * whatever the interface language.
 */
#include "SettingsUIKit/SettingsUIStrings.h"

using namespace SettingsUIKit;
using LocalizationKit::AppLanguage;

std::string SettingsUIStrings::languageLabel(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return "System";
    case AppLanguage::korean:
        return "한국어";
    case AppLanguage::english:
        return "English";
    }
    return "System";
}
