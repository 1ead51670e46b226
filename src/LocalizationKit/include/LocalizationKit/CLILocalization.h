#pragma once

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/LocalizationCatalog.h"
#include "LocalizationKit/LocalizationKey.h"

#include "PlatformKit/UserDefaults.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The localized-text lookup of non-visual code. It keeps no state: every call reads
/// the language choice, the bundle and the tables anew, so the command-line tool and
/// the windowed application answer alike, except while a CommandReading lives. Nothing
/// throws; a text that is found nowhere is shown as its key.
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

/// `string` with "app.language" of the standard user defaults over the resource bundle;
/// from the living CommandReading's reading when there is one.
[[nodiscard]] std::string string(const std::string& key);

/// One command's texts from one reading: while an instance lives, `string(key)` and
/// `format(key, values)` answer from the language choice and the strings table read when it
/// was made (and the catalog built at the first miss), instead of reading them for every
/// text: a table of 500 rows read them 500 times. The command-line tool holds one for each
/// command; the window holds none, so a language picked in its settings shows at once.
/// An instance made while another lives leaves the outer one in charge.
class CommandReading {
public:
    /// What `string(key)` reads: "app.language" of the standard user defaults over the
    /// resource bundle.
    CommandReading();
    CommandReading(const std::string& defaultsKey, const PlatformKit::UserDefaults& userDefaults,
                   const Bundle& baseBundle, CatalogProvider catalog = {});
    ~CommandReading();
    CommandReading(const CommandReading&) = delete;
    CommandReading& operator=(const CommandReading&) = delete;

    struct Reading;

private:
    std::unique_ptr<Reading> m_reading;
};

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
