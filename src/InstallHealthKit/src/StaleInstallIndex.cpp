#include "InstallHealthKit/StaleInstallIndex.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include "StateRootKit/StateRoot.h"

#include <algorithm>

using namespace InstallHealthKit;

namespace {

/// The reason the index gives for the tool; absent unless the index is a well-formed
/// object with "updatedAt" (text) and "stale" (tool → reason text).
std::optional<std::string> staleReason(const std::string& indexPath, const std::string& tool)
{
    const auto text = PlatformKit::readFile(indexPath);
    if (!text) {
        return std::nullopt;
    }
    const auto index = PlatformKit::parseJsonIfValid(*text);
    if (!index || !index->is_object()) {
        return std::nullopt;
    }
    const auto updatedAt = index->find("updatedAt");
    const auto stale = index->find("stale");
    if (updatedAt == index->end() || !updatedAt->is_string() || stale == index->end() || !stale->is_object()) {
        return std::nullopt;
    }
    const bool allTexts = std::all_of(stale->begin(), stale->end(), [](const auto& reason) { return reason.is_string(); });
    if (!allTexts) {
        return std::nullopt;
    }
    const auto reason = stale->find(tool);
    if (reason == stale->end()) {
        return std::nullopt;
    }
    return reason->template get<std::string>();
}

}  // namespace

std::string StaleInstallIndex::indexURL()
{
    return StateRootKit::path(relativePath, PlatformKit::currentEnvironment(), PlatformKit::homeDirectory());
}

void StaleInstallIndex::warnIfStale(const std::optional<std::string>& toolName,
                                    const std::vector<std::string>& commandLine,
                                    const PlatformKit::EnvironmentMap& environment,
                                    const std::string& indexPath,
                                    bool quietWhenJSON,
                                    const std::function<void(const std::string&)>& emit)
{
    try {
        if (environment.contains(std::string(silenceKey))) {
            return;
        }
        if (quietWhenJSON && std::find(commandLine.begin(), commandLine.end(), "--json") != commandLine.end()) {
            return;
        }
        if (!toolName && commandLine.empty()) {
            return;
        }
        const std::string name = toolName ? *toolName : PlatformKit::lastPathComponent(commandLine.front());
        if (name.empty()) {
            return;
        }
        const auto reason = staleReason(indexPath, name);
        if (!reason) {
            return;
        }
        emit("⚠ " + name + ": 설치본이 소스보다 낡았습니다 — " + *reason + "\n"
             + "  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n");
    } catch (...) {
        // A banner is advice; failing to give it must not stop the program.
    }
}
