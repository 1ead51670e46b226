/*
 * A front to the language manager that announces a change beforehand, fills value slots in
 * looked-up texts and writes numbers as text.
 */
#include "LocalizationKit/AppLocalization.h"

#include "LocalizationKit/CLILocalization.h"

#include <charconv>

using namespace LocalizationKit;

AppLocalization::AppLocalization(Bundle baseBundle, std::string defaultsKey, PlatformKit::UserDefaults& userDefaults)
    : m_manager(std::move(baseBundle), std::move(defaultsKey), userDefaults)
{
}

void AppLocalization::setLanguage(AppLanguage language)
{
    // Called before the manager stores anything, so the hook still sees the old language and
    // texts.
    if (m_willChange) {
        m_willChange();
    }
    m_manager.setLanguage(language);
}

std::string AppLocalization::string(const std::string& key, const std::vector<std::string>& values) const
{
    return CLILocalization::substituteSlots(m_manager.string(key), values);
}

std::string AppLocalization::describeNumber(double value)
{
    // Shortest text that reads back as the same number, as the platform describes a Double.
    char buffer[64];
    // to_chars writes no terminating zero, so result.ptr bounds the text; 64 bytes are enough for
    // the shortest form of any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
