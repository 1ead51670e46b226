#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace PluginKit {

/// The one error of the plug-in layer. what() is the Korean user text: a fixed prefix
/// and the payload.
class PluginError : public std::runtime_error {
public:
    enum class Kind { pluginNotFound, missingDependencies, cycleDetected, actionNotFound, executionFailed, invalidPayload };

    /// "플러그인을 찾을 수 없습니다: <id>"
    [[nodiscard]] static PluginError pluginNotFound(std::string pluginId);
    /// "필수 의존성 누락: <message>"
    [[nodiscard]] static PluginError missingDependencies(std::string message);
    /// "순환 의존성이 감지되었습니다: " and the ids joined with " -> "
    [[nodiscard]] static PluginError cycleDetected(std::vector<std::string> path);
    /// "플러그인 '<id>'에서 지원하지 않는 액션입니다: <action>"
    [[nodiscard]] static PluginError actionNotFound(std::string action, std::string pluginId);
    /// "플러그인 '<id>' 실행 실패: <reason>"
    [[nodiscard]] static PluginError executionFailed(std::string pluginId, std::string reason);
    /// "유효하지 않은 데이터입니다: <message>"
    [[nodiscard]] static PluginError invalidPayload(std::string message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The payload in declaration order: one string; the id path (cycleDetected);
    /// action then plug-in id (actionNotFound); plug-in id then reason (executionFailed).
    [[nodiscard]] const std::vector<std::string>& payload() const { return m_payload; }

    bool operator==(const PluginError& other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    PluginError(Kind kind, std::vector<std::string> payload, const std::string& description);

    Kind m_kind;
    std::vector<std::string> m_payload;
};

}  // namespace PluginKit
