/*
 * Builds the message that some UI texts will not follow a language switch, in Korean or English.
 * The short overload supplies the current preferred languages to the other one, which can also be
 * called with a list of the caller's choosing.
 */
#include "LocalizationKit/TranslationCoverage.h"

#include "LocalizationKit/PreferredLanguages.h"

using namespace LocalizationKit;

std::optional<std::string> TranslationCoverage::notice(AppLanguage shown) const
{
    return notice(shown, PreferredLanguages::current());
}

std::optional<std::string> TranslationCoverage::notice(AppLanguage shown, const std::vector<std::string>& preferredLanguages) const
{
    if (isComplete()) {
        return std::nullopt;
    }
    bool korean = false;
    switch (shown) {
    case AppLanguage::korean: korean = true; break;
    case AppLanguage::english: korean = false; break;
    case AppLanguage::system:
        // The first preferred language decides: "ko-KR" in front gives Korean, while Korean
        // further down the list or an empty list gives English.
        korean = !preferredLanguages.empty() && preferredLanguages.front().starts_with("ko");
        break;
    }
    const std::string count = std::to_string(hardcodedUICount);
    if (korean) {
        // A count of one has its own wording without the number.
        if (hardcodedUICount == 1) {
            return "일부 화면 문구는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다.";
        }
        return "일부 화면 문구 " + count + "개는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다.";
    }
    if (hardcodedUICount == 1) {
        return "Some UI labels are not wired for translation yet. Switching language may not change every string.";
    }
    return count + " UI labels are not wired for translation yet. Switching language may not change every string.";
}
