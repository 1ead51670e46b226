#pragma once

#include "LocalizationKit/AppLanguage.h"
#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/LocalizationKey.h"
#include "LocalizationKit/StringsFile.h"

#include "PlatformKit/UserDefaults.h"

#include <functional>
#include <string>
#include <vector>

namespace LocalizationKit {

/// The application's language setting (system, Korean or English), kept in a user
/// default, and the lookup of texts in the matching language folder of a base bundle.
/// The GUI observes it through the change callback; a change of the stored default made
/// elsewhere reaches a manager only through its own setLanguage. Main thread only.
class LocalizationManager final {
public:
    enum class Change {
        language,      ///< `language()` changed
        activeBundle,  ///< `string()` now answers from another language folder
    };
    using ChangeCallback = std::function<void(Change)>;

    /// Reads the stored choice under `defaultsKey` (it is not written) and resolves the
    /// language folder for it.
    LocalizationManager(Bundle baseBundle, std::string defaultsKey, PlatformKit::UserDefaults& userDefaults);
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    [[nodiscard]] const Bundle& baseBundle() const { return m_baseBundle; }
    [[nodiscard]] const std::string& defaultsKey() const { return m_defaultsKey; }
    [[nodiscard]] AppLanguage language() const { return m_language; }

    /// Stores the choice (on every call, also an unchanged one) and switches the
    /// language folder; the callback hears of each value that really changed.
    /// Throws PlatformKit::FileError when the default cannot be written; nothing changes then.
    void setLanguage(AppLanguage language);

    /// The text of the key in the active language folder, or the key itself.
    [[nodiscard]] std::string string(const std::string& key) const;
    /// The same for a key value (its rawValue() is the key).
    template <LocalizationKey Key>
    [[nodiscard]] std::string string(const Key& key) const
    {
        return string(std::string(rawValue(key)));
    }

    [[nodiscard]] std::vector<std::string> availableLocalizations() const;
    /// The bundle's language codes without "Base", sorted.
    [[nodiscard]] static std::vector<std::string> availableLocalizations(const Bundle& bundle);
    /// The language the user's preferred languages pick from the bundle's languages;
    /// "en" when it has none.
    [[nodiscard]] static std::string systemLocalization(const Bundle& bundle);

    /// The bundle's "<code>.lproj" folder opened as a bundle, else the bundle itself.
    [[nodiscard]] static Bundle languageFolder(const Bundle& bundle, const std::string& code);

    /// Replaces the one observer.
    void setChangeCallback(ChangeCallback callback) { m_onChange = std::move(callback); }

private:
    /// The language folder of the bundle for the language, else the bundle itself.
    static Bundle resolveBundle(AppLanguage language, const Bundle& bundle);
    void activate(Bundle bundle);

    Bundle m_baseBundle;
    std::string m_defaultsKey;
    PlatformKit::UserDefaults& m_userDefaults;
    AppLanguage m_language;
    Bundle m_activeBundle;
    StringsFile::Table m_activeTable;  // the active folder's texts, read when it is chosen
    ChangeCallback m_onChange;
};

}  // namespace LocalizationKit
