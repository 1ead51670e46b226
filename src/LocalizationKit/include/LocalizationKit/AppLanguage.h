#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace LocalizationKit {

/// The language choice of the application's settings.
enum class AppLanguage {
    system,   ///< "system": follow the user's preferred languages
    korean,   ///< "ko"
    english,  ///< "en"
};

/// In the order of the language picker.
inline constexpr std::array<AppLanguage, 3> allAppLanguages = {AppLanguage::system, AppLanguage::korean, AppLanguage::english};

/// "system", "ko" or "en".
[[nodiscard]] std::string_view rawValue(AppLanguage language);

/// Exactly "system", "ko" or "en" (case-sensitive); absent for any other text.
[[nodiscard]] std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw);

/// A stored choice: "ko" and "en" choose their language, anything else (or nothing)
/// follows the system.
[[nodiscard]] AppLanguage appLanguageFromStored(const std::optional<std::string_view>& stored);

}  // namespace LocalizationKit
