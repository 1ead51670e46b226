#pragma once

#include "LocalizationKit/AppLanguage.h"

#include <string>

/// The languages' display names: the same in every interface language.
namespace SettingsUIKit::SettingsUIStrings {

/// "System", "한국어", "English".
[[nodiscard]] std::string languageLabel(LocalizationKit::AppLanguage language);

}  // namespace SettingsUIKit::SettingsUIStrings
