/*
 * Judges marketing version texts and returns either a refusal message for the user or nothing when
 * there is no objection. The checks of form look at one text alone; the comparisons set a staged
 * version against an installed or published one and raise no objection when a side does not parse.
 * Form therefore has to be checked separately with refuseReason. The texts are trimmed before they
 * are judged, except in parse, which takes its input as it stands.
 */
#include "MarketingVersionKit/MarketingVersion.h"

#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

#include <array>

using namespace MarketingVersionKit;

namespace {

// Ends the refusals about form; its example 1.0.0 itself passes refuseReason.
constexpr std::string_view fixCommand = "ordwin set-version <앱dir> 1.0.0";

std::string trimmed(std::string_view text)
{
    return PlatformKit::trimWhitespaceAndNewlines(text);
}

bool isBlank(const std::optional<std::string>& text)
{
    return !text || trimmed(*text).empty();
}

}  // namespace

std::optional<MarketingVersion::Triple> MarketingVersion::parse(std::string_view version)
{
    std::array<std::int64_t, 3> numbers{};
    std::size_t index = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = version.find('.', start);
        const auto piece = version.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (index == numbers.size()) {
            return std::nullopt;  // a fourth piece
        }
        const auto number = PlatformKit::parseDecimalInt64(piece);
        // Writing the number back must reproduce the piece, so each version has one spelling: "02"
        // reads as 2, comes back as "2" and is refused. An empty piece, as in "1..2", fails as
        // well.
        if (!number || std::to_string(*number) != piece) {
            return std::nullopt;
        }
        numbers[index++] = *number;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (index != numbers.size()) {
        return std::nullopt;
    }
    return Triple{numbers[0], numbers[1], numbers[2]};
}

// Matches "0" and "0.9.1" but not "0x" or "10.0", because the dot must follow the zero directly.
bool MarketingVersion::isDevelopmentPlaceholder(std::string_view version)
{
    const std::string text = trimmed(version);
    return text == "0" || text.starts_with("0.");
}

std::optional<std::string> MarketingVersion::placeholderReason(const std::optional<std::string>& version)
{
    const std::string text = version ? trimmed(*version) : std::string();
    if (text.empty()) {
        return "마케팅 버전이 비어 있다. " + std::string(fixCommand);
    }
    // These are compared as text, so "1.0.0" is not a placeholder.
    if (text == "1" || text == "1.0" || text == "1.00") {
        return "마케팅 버전 " + text + " 은 자리표기다 (1.00). " + std::string(fixCommand);
    }
    if (isDevelopmentPlaceholder(text)) {
        return "마케팅 버전 " + text + " 은 개발 자리다. 승격하지 않는다. " + std::string(fixCommand);
    }
    return std::nullopt;
}

// The placeholder check has to come first: it also catches an absent version, which makes the
// dereference below valid, and it gives "1.0" the more precise message before the three-piece rule
// would reject it.
std::optional<std::string> MarketingVersion::refuseReason(const std::optional<std::string>& version)
{
    if (auto reason = placeholderReason(version)) {
        return reason;
    }
    const std::string text = trimmed(*version);
    if (!parse(text)) {
        return "마케팅 버전 " + text + " 은 X.Y.Z 숫자 세 칸이 아니다. " + std::string(fixCommand);
    }
    return std::nullopt;
}

// Refuses a step down only: equal versions pass, and so does everything when nothing is installed.
std::optional<std::string> MarketingVersion::refuseIfNotAscending(std::string_view staged,
                                                                  const std::optional<std::string>& installed)
{
    if (isBlank(installed)) {
        return std::nullopt;
    }
    const std::string installedText = trimmed(*installed);
    const auto stagedVersion = parse(trimmed(staged));
    const auto installedVersion = parse(installedText);
    if (!stagedVersion || !installedVersion || !(*stagedVersion < *installedVersion)) {
        return std::nullopt;
    }
    return "설치본 마케팅 " + installedText + " 보다 작다(스테이지 " + std::string(staged) + "). 마케팅 버전은 되돌릴 수 없다.";
}

// Covers the case refuseIfNotAscending lets through, equal versions, and objects to it only while
// the source is newer than the installed copy.
std::optional<std::string> MarketingVersion::refuseIfSameWhileSourceStale(std::string_view staged,
                                                                          const std::optional<std::string>& installed,
                                                                          bool sourceIsStale)
{
    if (!sourceIsStale || isBlank(installed)) {
        return std::nullopt;
    }
    const std::string stagedText = trimmed(staged);
    const auto stagedVersion = parse(stagedText);
    const auto installedVersion = parse(trimmed(*installed));
    if (!stagedVersion || !installedVersion || *stagedVersion != *installedVersion) {
        return std::nullopt;
    }
    return "소스가 설치본보다 최신인데 마케팅 " + stagedText
           + " 이 같다. 스토어/외부 표시를 올릴 때만 set-version. 로컬 freshness ship 은 epoch 만 올린다.";
}

// Marketing versions are compared first and builds second, so a staged version with a higher
// marketing number is still refused when its build is not newer.
std::optional<std::string> MarketingVersion::refuseIfBehindPublished(std::string_view stagedMarketing,
                                                                     std::string_view stagedBuild,
                                                                     std::string_view publishedMarketing,
                                                                     std::string_view publishedBuild)
{
    if (const auto behind = refuseIfNotAscending(stagedMarketing, std::string(publishedMarketing))) {
        return "공개 Fennex 피드(" + std::string(publishedMarketing) + " / " + std::string(publishedBuild)
               + ")보다 마케팅이 작다. " + *behind;
    }
    const auto staged = PlatformKit::parseDecimalInt64(trimmed(stagedBuild));
    const auto published = PlatformKit::parseDecimalInt64(trimmed(publishedBuild));
    // Equal builds are refused too: published 42 stops staged 42, while published 41 lets it pass.
    // A build that is not a plain integer raises no objection.
    if (!staged || !published || *published < *staged) {
        return std::nullopt;
    }
    return "공개 Fennex 피드 빌드 " + std::to_string(*published) + " 보다 새지 않다(스테이지 " + std::to_string(*staged) + ").";
}

// Yields the trimmed text unchecked for form, so a result such as "1.0" still has to go through
// refuseReason.
std::optional<std::string> MarketingVersion::shortVersion(std::string_view plistText)
{
    const auto plist = PlatformKit::parsePropertyList(std::string(plistText));
    if (!plist || !plist->is_object()) {
        return std::nullopt;
    }
    const auto value = plist->find("CFBundleShortVersionString");
    // The end check must precede the type check, as the end iterator has no value to inspect.
    if (value == plist->end() || !value->is_string()) {
        return std::nullopt;
    }
    std::string text = trimmed(value->get<std::string>());
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}
