#pragma once

#include "LocalizationKit/AppLanguage.h"
#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/LocalizationKey.h"
#include "LocalizationKit/LocalizationManager.h"

#include "PlatformKit/UserDefaults.h"

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace LocalizationKit {

/// A LocalizationManager for observers that want to hear before a change rather than
/// after it (the GUI's wrapper object emits its will-change signal from here), with
/// lookups that fill printf-style slots. Main thread only, like the manager.
class AppLocalization final {
public:
    using WillChangeCallback = std::function<void()>;

    /// Owns a new manager made from the same three arguments.
    AppLocalization(Bundle baseBundle, std::string defaultsKey, PlatformKit::UserDefaults& userDefaults);
    AppLocalization(const AppLocalization&) = delete;
    AppLocalization& operator=(const AppLocalization&) = delete;

    [[nodiscard]] LocalizationManager& manager() { return m_manager; }
    [[nodiscard]] const LocalizationManager& manager() const { return m_manager; }
    [[nodiscard]] AppLanguage language() const { return m_manager.language(); }

    /// Announces the coming change on every call, also when the language stays, then
    /// hands the choice to the manager. Throws what the manager throws.
    void setLanguage(AppLanguage language);

    /// The active language folder's text, or the key (no catalog fallback).
    [[nodiscard]] std::string string(const std::string& key) const { return m_manager.string(key); }
    template <LocalizationKey Key>
    [[nodiscard]] std::string string(const Key& key) const
    {
        return m_manager.string(key);
    }

    /// The lookup, then its slots filled with the values' texts in order; a key the
    /// folder lacks fills the slots of the key text itself.
    [[nodiscard]] std::string string(const std::string& key, const std::vector<std::string>& values) const;

    /// The same with the values given one by one: texts as they are, truth values as
    /// "true"/"false", numbers in decimal.
    template <typename... Values>
        requires(sizeof...(Values) > 0)
    [[nodiscard]] std::string format(const std::string& key, const Values&... values) const
    {
        return string(key, std::vector<std::string>{describe(values)...});
    }
    template <LocalizationKey Key, typename... Values>
        requires(sizeof...(Values) > 0)
    [[nodiscard]] std::string format(const Key& key, const Values&... values) const
    {
        return format(std::string(rawValue(key)), values...);
    }

    /// Replaces the one will-change observer.
    void setWillChangeCallback(WillChangeCallback callback) { m_willChange = std::move(callback); }

private:
    template <typename Value>
    static std::string describe(const Value& value)
    {
        if constexpr (std::is_same_v<Value, bool>) {
            return value ? "true" : "false";
        } else if constexpr (std::is_arithmetic_v<Value>) {
            return describeNumber(value);
        } else {
            return std::string(std::string_view(value));
        }
    }
    static std::string describeNumber(long long value) { return std::to_string(value); }
    static std::string describeNumber(unsigned long long value) { return std::to_string(value); }
    static std::string describeNumber(double value);
    template <std::integral Integer>
    static std::string describeNumber(Integer value)
    {
        if constexpr (std::is_signed_v<Integer>) {
            return describeNumber(static_cast<long long>(value));
        } else {
            return describeNumber(static_cast<unsigned long long>(value));
        }
    }
    static std::string describeNumber(float value) { return describeNumber(static_cast<double>(value)); }

    LocalizationManager m_manager;
    WillChangeCallback m_willChange;
};

}  // namespace LocalizationKit
