/*
 * Derives the user's languages from the locale variables of the environment and picks the best of
 * a set of offered codes. LANGUAGE entries come first, then one of LC_ALL, LC_MESSAGES and LANG;
 * the codes are cut to the language part and keep their order without duplicates.
 */
#include "LocalizationKit/PreferredLanguages.h"

#include <algorithm>
#include <string_view>

using namespace LocalizationKit;

namespace {

/// "ko_KR.UTF-8@euro" → "ko"; "zh-Hant-TW" → "zh".
std::string languageCode(std::string_view locale)
{
    const std::size_t end = locale.find_first_of("_.@-");
    return std::string(locale.substr(0, end));
}

std::string baseLanguage(std::string_view preferred)
{
    // Takes the first non-empty piece between hyphens: "zh-Hant" gives "zh", "-ko" gives "ko";
    // text of hyphens alone comes back whole.
    std::size_t start = 0;
    while (start <= preferred.size()) {
        const std::size_t end = std::min(preferred.find('-', start), preferred.size());
        if (end > start) {
            return std::string(preferred.substr(start, end - start));
        }
        start = end + 1;
    }
    return std::string(preferred);
}

}  // namespace

std::vector<std::string> PreferredLanguages::fromEnvironment(const PlatformKit::EnvironmentMap& env)
{
    std::vector<std::string> locales;
    if (const auto language = env.find("LANGUAGE"); language != env.end()) {
        std::string_view rest = language->second;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            locales.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    // The first variable that is set and not empty decides; the later ones are not looked at.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto value = env.find(name); value != env.end() && !value->second.empty()) {
            locales.push_back(value->second);
            break;
        }
    }

    std::vector<std::string> codes;
    for (const auto& locale : locales) {
        // The C and POSIX locales name no language.
        if (locale == "C" || locale.starts_with("C.") || locale == "POSIX") {
            continue;
        }
        std::string code = languageCode(locale);
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) {
            codes.push_back(std::move(code));
        }
    }
    return codes;
}

std::vector<std::string> PreferredLanguages::current()
{
    return fromEnvironment(PlatformKit::currentEnvironment());
}

std::optional<std::string> PreferredLanguages::match(const std::vector<std::string>& available,
                                                     const std::vector<std::string>& preferred)
{
    for (const auto& language : preferred) {
        const std::string base = baseLanguage(language);
        for (const auto& code : available) {
            // The hyphen in the prefix test keeps "en" from matching a code such as "enm", while
            // "zh" still takes "zh-Hans". The user's order goes ahead of the order of the offered
            // codes.
            if (code == language || code == base || code.starts_with(base + "-")) {
                return code;
            }
        }
    }
    return std::nullopt;
}
