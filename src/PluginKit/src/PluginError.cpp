/*
 * Builds the plug-in errors through one factory per kind. Each factory composes the readable text
 * for what() and keeps the raw values as a payload, so a catcher can branch on the kind and use
 * the values without parsing text. The text is composed first because the arguments are then moved
 * into the payload.
 */
#include "PluginKit/PluginError.h"

#include <utility>

using namespace PluginKit;

PluginError::PluginError(Kind kind, std::vector<std::string> payload, const std::string& description)
    : std::runtime_error(description)
    , m_kind(kind)
    , m_payload(std::move(payload))
{
}

PluginError PluginError::pluginNotFound(std::string pluginId)
{
    const std::string description = "플러그인을 찾을 수 없습니다: " + pluginId;
    return PluginError(Kind::pluginNotFound, {std::move(pluginId)}, description);
}

PluginError PluginError::missingDependencies(std::string message)
{
    const std::string description = "필수 의존성 누락: " + message;
    return PluginError(Kind::missingDependencies, {std::move(message)}, description);
}

PluginError PluginError::cycleDetected(std::vector<std::string> path)
{
    std::string description = "순환 의존성이 감지되었습니다: ";
    // The separator goes before each id but the first: a, b, a becomes "a -> b -> a", and an empty
    // path adds nothing.
    for (std::size_t index = 0; index < path.size(); ++index) {
        if (index > 0) {
            description += " -> ";
        }
        description += path[index];
    }
    return PluginError(Kind::cycleDetected, std::move(path), description);
}

PluginError PluginError::actionNotFound(std::string action, std::string pluginId)
{
    const std::string description = "플러그인 '" + pluginId + "'에서 지원하지 않는 액션입니다: " + action;
    // Payload order is action, then plug-in id, the reverse of the order in the text.
    return PluginError(Kind::actionNotFound, {std::move(action), std::move(pluginId)}, description);
}

PluginError PluginError::executionFailed(std::string pluginId, std::string reason)
{
    const std::string description = "플러그인 '" + pluginId + "' 실행 실패: " + reason;
    // Payload order is plug-in id, then reason.
    return PluginError(Kind::executionFailed, {std::move(pluginId), std::move(reason)}, description);
}

PluginError PluginError::invalidPayload(std::string message)
{
    const std::string description = "유효하지 않은 데이터입니다: " + message;
    return PluginError(Kind::invalidPayload, {std::move(message)}, description);
}
