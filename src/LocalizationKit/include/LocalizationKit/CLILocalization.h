#pragma once

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/LocalizationCatalog.h"
#include "LocalizationKit/LocalizationKey.h"

#include "PlatformKit/UserDefaults.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The localized-text lookup of non-visual code. It keeps no state: every call reads
/// the language choice, the bundle and the tables anew, so the command-line tool and
/// the windowed application answer alike. Nothing throws; a text that is found nowhere
/// is shown as its key.
namespace LocalizationKit::CLILocalization {

/// The user default that holds the language choice.
inline constexpr const char* languageDefaultsKey = "app.language";

using CatalogProvider = std::function<std::optional<LocalizationCatalog>()>;

/// The text of the key: in the language folder of `baseBundle` chosen by the stored
/// default ("ko", "en", else the system's pick), then in the catalog (built only on a
/// miss; the resource bundle's catalog when not given), else the key itself.
[[nodiscard]] std::string string(const std::string& key,
                                 const std::string& defaultsKey,
                                 const PlatformKit::UserDefaults& userDefaults,
                                 const Bundle& baseBundle,
                                 const CatalogProvider& catalog = {});

/// `string` with "app.language" of the standard user defaults over the resource bundle.
[[nodiscard]] std::string string(const std::string& key);

/// `string(key)` with its slots filled by the values.
[[nodiscard]] std::string format(const std::string& key, const std::vector<std::string>& values);

/// `string` with the default catalog, then `substituteSlots`.
[[nodiscard]] std::string text(const std::string& key,
                               const std::string& defaultsKey,
                               const PlatformKit::UserDefaults& userDefaults,
                               const Bundle& baseBundle,
                               const std::vector<std::string>& values);

/// Fills printf-style slots (%@, %d, %ld, %lld, %s, … and positional %2$@) with the
/// values' texts as they are; "%%" is a percent sign. A slot whose number has no value,
/// and a slot with flags, width or precision (%5d, %.2f), stays as written.
/// The forms above for a key value (its rawValue() is the key).
template <LocalizationKey Key>
[[nodiscard]] std::string string(const Key& key,
                                 const std::string& defaultsKey,
                                 const PlatformKit::UserDefaults& userDefaults,
                                 const Bundle& baseBundle,
                                 const CatalogProvider& catalog = {})
{
    return string(std::string(rawValue(key)), defaultsKey, userDefaults, baseBundle, catalog);
}
template <LocalizationKey Key>
[[nodiscard]] std::string string(const Key& key)
{
    return string(std::string(rawValue(key)));
}
template <LocalizationKey Key>
[[nodiscard]] std::string format(const Key& key, const std::vector<std::string>& values)
{
    return format(std::string(rawValue(key)), values);
}
template <LocalizationKey Key>
[[nodiscard]] std::string text(const Key& key,
                               const std::string& defaultsKey,
                               const PlatformKit::UserDefaults& userDefaults,
                               const Bundle& baseBundle,
                               const std::vector<std::string>& values)
{
    return text(std::string(rawValue(key)), defaultsKey, userDefaults, baseBundle, values);
}

[[nodiscard]] std::string substituteSlots(std::string_view templateText, const std::vector<std::string>& values);

}  // namespace LocalizationKit::CLILocalization
