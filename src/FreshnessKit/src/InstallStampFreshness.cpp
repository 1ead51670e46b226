/*
 * Turns the source stamp of a property list into a Stamp, and a Stamp with an optional Lineage
 * into a warning text. Both file readers end in fromInfoDictionary(), so the same rules for texts
 * and the dirty flag hold whichever way the stamp came in. reportToStandardError() looks at the
 * environment switch first, then has warning() build the text and hands it on. No state is kept
 * between calls, and the lineage has to be worked out before either of the last two is called.
 */
#include "FreshnessKit/InstallStampFreshness.h"

#include "PlatformKit/PropertyList.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/Text.h"

#include <array>
#include <string_view>

using namespace FreshnessKit;

namespace {

// fromRunningBundle() copies these keys and no others, so a key that fromInfoDictionary() reads
// must also stand here or it is lost on that path.
constexpr std::array<std::string_view, 5> stampKeys = {"TASourceCommit", "TASourceBranch", "TASourceDirty",
                                                       "TASourceRoot", "TASourceDirectory"};

std::optional<std::string> nonEmptyText(const nlohmann::json& info, std::string_view key)
{
    const auto value = info.find(key);
    // The type test must come before get_ref, which throws when the value is not a string.
    if (value == info.end() || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

}  // namespace

InstallStampFreshness::Stamp InstallStampFreshness::Stamp::fromInfoDictionary(const nlohmann::json& info)
{
    Stamp stamp;
    if (!info.is_object()) {
        return stamp;
    }
    stamp.commit = nonEmptyText(info, "TASourceCommit");
    stamp.branch = nonEmptyText(info, "TASourceBranch");
    stamp.sourceRoot = nonEmptyText(info, "TASourceRoot");
    stamp.sourceDirectory = nonEmptyText(info, "TASourceDirectory");
    const auto dirty = info.find("TASourceDirty");
    // A Boolean is taken as it is. A text is compared exactly, so "TRUE" leaves the flag false,
    // and so does the number 1.
    if (dirty != info.end() && dirty->is_boolean()) {
        stamp.dirty = dirty->get<bool>();
    } else if (const auto text = nonEmptyText(info, "TASourceDirty")) {
        stamp.dirty = *text == "true" || *text == "1";
    }
    return stamp;
}

std::optional<InstallStampFreshness::Stamp> InstallStampFreshness::Stamp::fromInfoPlist(const std::string& path)
{
    const auto info = PlatformKit::readPropertyList(path);
    if (!info || !info->is_object()) {
        return std::nullopt;
    }
    return fromInfoDictionary(*info);
}

InstallStampFreshness::Stamp InstallStampFreshness::Stamp::fromRunningBundle(const LocalizationKit::Bundle& bundle)
{
    const auto info = PlatformKit::readPropertyList(bundle.path() + "/Contents/Info.plist");
    // Starts as an empty object, so a missing or unreadable property list decodes to an unstamped
    // Stamp, where fromInfoPlist() would return nothing.
    nlohmann::json stamped = nlohmann::json::object();
    if (info && info->is_object()) {
        for (const auto key : stampKeys) {
            if (const auto value = info->find(key); value != info->end()) {
                stamped[std::string(key)] = *value;
            }
        }
    }
    return fromInfoDictionary(stamped);
}

std::optional<std::string> InstallStampFreshness::warning(const std::string& tool, const Stamp& stamp,
                                                          const std::optional<Lineage>& lineage,
                                                          std::int64_t staleThreshold)
{
    // The dirty flag alone does not make a stamp: without a commit and a branch there is no
    // warning even when it is set.
    if (!stamp.commit && !stamp.branch) {
        return std::nullopt;
    }
    std::vector<std::string> reasons;
    if (stamp.dirty) {
        reasons.emplace_back("커밋 안 된 변경 위에서 빌드됨 — 이 바이너리의 소스를 재현할 수 없다");
    }
    // An absent lineage means unknown, not unmerged, so in that case only the dirty flag can give
    // a reason.
    if (lineage && !lineage->mergedIntoMain) {
        reasons.push_back("main 에 머지되지 않은 브랜치 소스로 설치됨" + (stamp.branch ? " (" + *stamp.branch + ")" : ""));
    }
    // The limit itself is still tolerated: with a threshold of 30, a count of 30 adds nothing and
    // 31 adds this reason.
    if (lineage && lineage->behindCount && *lineage->behindCount > staleThreshold) {
        reasons.push_back("정본보다 " + std::to_string(*lineage->behindCount) + "커밋 뒤처진 소스로 설치됨");
    }
    if (reasons.empty()) {
        return std::nullopt;
    }
    std::string text = "⚠ " + tool + " 설치본이 정본과 다릅니다 — 이 출력의 판단 근거가 낡았을 수 있습니다.";
    for (const auto& reason : reasons) {
        text += "\n  · " + reason;
    }
    text += "\n  고치기: ordwin install <앱디렉터리>  (정본 워크트리에서)";
    return text;
}

std::optional<std::string> InstallStampFreshness::reportToStandardError(
    const std::string& tool, const Stamp& stamp, const std::optional<Lineage>& lineage,
    const PlatformKit::EnvironmentMap& environment, const std::function<void(const std::string&)>& write)
{
    // Any other value, an empty one included, leaves the report on. When switched off, the caller
    // gets nothing back even if there would be something to warn about.
    if (const auto setting = environment.find("AGENT_TOOL_FRESHNESS"); setting != environment.end()) {
        if (setting->second == "0" || PlatformKit::asciiLowercased(setting->second) == "off") {
            return std::nullopt;
        }
    }
    auto text = warning(tool, stamp, lineage, 30);
    if (text && write) {
        write(*text);
    } else if (text) {
        PlatformKit::writeToStandardError(*text + "\n");  // no writer given: where the name says
    }
    return text;
}
