/*
 * Maps the language setting to its short text and back; of the two ways back, one reports unknown
 * text as absent and the other takes it as the system choice.
 */
#include "LocalizationKit/AppLanguage.h"

using namespace LocalizationKit;

std::string_view LocalizationKit::rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return "system";
    case AppLanguage::korean: return "ko";
    case AppLanguage::english: return "en";
    }
    return "system";
}

std::optional<AppLanguage> LocalizationKit::appLanguageFromRaw(std::string_view raw)
{
    for (const AppLanguage language : allAppLanguages) {
        if (rawValue(language) == raw) {
            return language;
        }
    }
    return std::nullopt;
}

AppLanguage LocalizationKit::appLanguageFromStored(const std::optional<std::string_view>& stored)
{
    // An empty optional equals neither text, so a missing setting ends at system.
    if (stored == "ko") {
        return AppLanguage::korean;
    }
    if (stored == "en") {
        return AppLanguage::english;
    }
    return AppLanguage::system;
}
