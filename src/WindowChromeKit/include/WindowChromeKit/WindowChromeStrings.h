#pragma once

#include "LocalizationKit/AppLanguage.h"

#include "PlatformKit/UserDefaults.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The pane titles in Korean and English and the stored language choice.
namespace WindowChromeKit::WindowChromeStrings {

inline constexpr std::string_view languageDefaultsKey = "app.language";

enum class Pane { sidebar, content, inspector, detail };

/// "sidebar", "content", "inspector", "detail".
[[nodiscard]] std::string_view rawValue(Pane pane);
/// Exactly one of the four raw values (lower case); absent otherwise.
[[nodiscard]] std::optional<Pane> paneFromRaw(std::string_view raw);

/// Korean for korean, and for system when the first preferred language begins with
/// "ko"; English otherwise (also for an empty list).
[[nodiscard]] bool usesKorean(LocalizationKit::AppLanguage language, const std::vector<std::string>& preferredLanguages);
/// 사이드바/Sidebar, 목록/List, 검사/Inspector, 상세/Detail.
[[nodiscard]] std::string title(Pane pane, LocalizationKit::AppLanguage language,
                                const std::vector<std::string>& preferredLanguages);
/// "app.language" of the defaults: "ko", "en" choose their language; anything else,
/// and nothing, is system. The preferred languages take no part.
[[nodiscard]] LocalizationKit::AppLanguage resolvedLanguage(const PlatformKit::UserDefaults& defaults,
                                                            const std::vector<std::string>& preferredLanguages);

}  // namespace WindowChromeKit::WindowChromeStrings
