/*
 * Keeps the chosen language, the bundle for it and that bundle's table in memory, so that text
 * lookups need no file access. A language change is stored, then announced, then followed by
 * loading the new table; a language without its own folder uses the base bundle.
 */
#include "LocalizationKit/LocalizationManager.h"

using namespace LocalizationKit;

// Members are initialised in the order the class declares them, and the later ones here are
// computed from the earlier ones, so that order matters.
LocalizationManager::LocalizationManager(Bundle baseBundle, std::string defaultsKey, PlatformKit::UserDefaults& userDefaults)
    : m_baseBundle(std::move(baseBundle))
    , m_defaultsKey(std::move(defaultsKey))
    , m_userDefaults(userDefaults)
    , m_language(appLanguageFromStored(m_userDefaults.string(m_defaultsKey)))
    , m_activeBundle(resolveBundle(m_language, m_baseBundle))
    , m_activeTable(m_activeBundle.localizedTable())
{
}

void LocalizationManager::setLanguage(AppLanguage language)
{
    m_userDefaults.set(m_defaultsKey, std::string(rawValue(language)));
    if (language != m_language) {
        m_language = language;
        // At this point string() still answers from the old table; Change::activeBundle follows,
        // if the bundle differs, once the new one is loaded.
        if (m_onChange) {
            m_onChange(Change::language);
        }
    }
    // Runs for an unchanged language too, which rereads the table and lets the system choice
    // follow changed preferences.
    activate(resolveBundle(language, m_baseBundle));
}

void LocalizationManager::activate(Bundle bundle)
{
    const bool changed = !(bundle == m_activeBundle);
    m_activeBundle = std::move(bundle);
    m_activeTable = m_activeBundle.localizedTable();
    if (changed && m_onChange) {
        m_onChange(Change::activeBundle);
    }
}

std::string LocalizationManager::string(const std::string& key) const
{
    const auto found = m_activeTable.find(key);
    return found == m_activeTable.end() ? key : found->second;
}

std::vector<std::string> LocalizationManager::availableLocalizations() const
{
    return availableLocalizations(m_baseBundle);
}

std::vector<std::string> LocalizationManager::availableLocalizations(const Bundle& bundle)
{
    return bundle.localizations();
}

std::string LocalizationManager::systemLocalization(const Bundle& bundle)
{
    return bundle.preferredLocalization().value_or("en");
}

Bundle LocalizationManager::resolveBundle(AppLanguage language, const Bundle& bundle)
{
    std::string code;
    switch (language) {
    case AppLanguage::system: code = systemLocalization(bundle); break;
    case AppLanguage::korean: code = "ko"; break;
    case AppLanguage::english: code = "en"; break;
    }
    return languageFolder(bundle, code);
}

Bundle LocalizationManager::languageFolder(const Bundle& bundle, const std::string& code)
{
    // Opening "ko.lproj" itself as a bundle places Localizable.strings at the top of its
    // resources, where localizedTable looks first.
    if (const auto folder = bundle.pathForResource(code, "lproj")) {
        if (auto opened = Bundle::open(*folder)) {
            return std::move(*opened);
        }
    }
    return bundle;
}
