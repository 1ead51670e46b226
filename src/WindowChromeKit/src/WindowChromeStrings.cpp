/*
 * Supplies the pane titles in Korean or English, the panes' raw names, and the stored language
 * choice. A title lookup first reduces the choice and the preferred languages to one yes-or-no
 * answer, then picks the text by pane. Raw names are the same in both languages and can be turned
 * back into panes.
 */
#include "WindowChromeKit/WindowChromeStrings.h"

#include <array>

using namespace WindowChromeKit;
using LocalizationKit::AppLanguage;

namespace {

// paneFromRaw searches this list, so a new pane must be added here as well as in rawValue, or its
// name will not be found.
constexpr std::array<WindowChromeStrings::Pane, 4> allPanes = {
    WindowChromeStrings::Pane::sidebar, WindowChromeStrings::Pane::content, WindowChromeStrings::Pane::inspector,
    WindowChromeStrings::Pane::detail};

}  // namespace

std::string_view WindowChromeStrings::rawValue(Pane pane)
{
    switch (pane) {
    case Pane::sidebar:
        return "sidebar";
    case Pane::content:
        return "content";
    case Pane::inspector:
        return "inspector";
    case Pane::detail:
        return "detail";
    }
    return "sidebar";
}

// The comparison is exact and case-sensitive: "detail" finds its pane, "Detail" gives nullopt.
std::optional<WindowChromeStrings::Pane> WindowChromeStrings::paneFromRaw(std::string_view raw)
{
    for (const Pane pane : allPanes) {
        if (rawValue(pane) == raw) {
            return pane;
        }
    }
    return std::nullopt;
}

bool WindowChromeStrings::usesKorean(AppLanguage language, const std::vector<std::string>& preferredLanguages)
{
    switch (language) {
    case AppLanguage::korean:
        return true;
    case AppLanguage::english:
        return false;
    case AppLanguage::system:
        // Only the first preference counts: {"ko-KR", "en-US"} gives Korean, {"en-US", "ko-KR"}
        // gives English, and so does an empty list.
        return !preferredLanguages.empty() && preferredLanguages.front().starts_with("ko");
    }
    return false;
}

std::string WindowChromeStrings::title(Pane pane, AppLanguage language, const std::vector<std::string>& preferredLanguages)
{
    const bool korean = usesKorean(language, preferredLanguages);
    switch (pane) {
    case Pane::sidebar:
        return korean ? "사이드바" : "Sidebar";
    case Pane::content:
        return korean ? "목록" : "List";
    case Pane::inspector:
        return korean ? "검사" : "Inspector";
    case Pane::detail:
        return korean ? "상세" : "Detail";
    }
    return {};
}

AppLanguage WindowChromeStrings::resolvedLanguage(const PlatformKit::UserDefaults& defaults,
                                                  const std::vector<std::string>& /*preferredLanguages*/)
{
    const std::optional<std::string> stored = defaults.string(std::string(languageDefaultsKey));
    // The view points into the local stored text, which lives until the conversion has returned. A
    // missing entry is passed on as nullopt.
    return LocalizationKit::appLanguageFromStored(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}
