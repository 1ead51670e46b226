#include "DorvaleCLI/EntryLocalization.h"

#include "LocalizationKit/PreferredLanguages.h"

#include "PlatformKit/PropertyList.h"
#include "PlatformKit/UserDefaults.h"

#include <optional>

using namespace DorvaleCLI;

namespace {

struct EntryText {
    std::string_view key;
    std::string_view korean;
    std::string_view english;
};

// Generated from the bundle's Localizable.strings tables at build time.
constexpr EntryText entryTexts[] = {
#include "EntryTexts.inc"
};

}  // namespace

std::vector<std::string> EntryLocalization::availableLanguages()
{
    return {"en", "ko"};
}

std::string EntryLocalization::languageCode()
{
    // The file UserDefaults(standardDomain) keeps, read for one text key only, and as it
    // reads it: never from a folder it does not trust, never waiting or unbounded.
    const std::string folder = PlatformKit::UserDefaults::standardFolder();
    std::optional<std::string> stored;
    if (const auto bytes = PlatformKit::UserDefaults::readDomainFile(
            folder + "/" + PlatformKit::UserDefaults::standardDomain + ".plist")) {
        stored = PlatformKit::propertyListText(*bytes, "app.language");
    }
    if (stored == "ko" || stored == "en") {
        return *stored;
    }
    return LocalizationKit::PreferredLanguages::match(availableLanguages(), LocalizationKit::PreferredLanguages::current())
        .value_or("en");
}

std::string EntryLocalization::text(std::string_view key)
{
    return text(key, languageCode());
}

std::string EntryLocalization::text(std::string_view key, std::string_view languageCode)
{
    for (const EntryText& entry : entryTexts) {
        if (entry.key == key) {
            const std::string_view found = languageCode == "ko" ? entry.korean : entry.english;
            return std::string(found.empty() ? key : found);
        }
    }
    return std::string(key);
}
