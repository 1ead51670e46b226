#pragma once

#include "PluginKit/PluginExecutionContext.h"
#include "PluginKit/PluginFleetHub.h"
#include "PluginKit/PluginRegistry.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SettingsUIKit {

/// The plug-in fleet dashboard's state and rules, for the view that draws it: the
/// summary of one tenant's plug-ins, the loading flag, the console, and what each card
/// shows. It runs nothing itself: an action tap goes to the owner's callback. Main
/// thread only.
class PluginFleetDashboard final {
public:
    using ActionCallback =
        std::function<void(const std::string& pluginId, const std::string& action, const std::vector<std::string>& arguments)>;

    /// What the content area shows.
    enum class Content {
        progress,  ///< loading and nothing collected yet: "어댑터 상태 수집 중..."
        list,      ///< the cards of the last summary
        empty,     ///< nothing collected and not loading: "등록된 어댑터 없음"
    };

    /// One card as the view draws it.
    struct Card {
        std::string pluginId;
        std::string name;
        std::string versionText;  ///< "v" + version
        bool isHealthy = false;   ///< green dot, else red
        std::vector<std::string> actions;  ///< no actions row when empty
        std::vector<std::pair<std::string, std::string>> fastState;  ///< sorted by key; no box when empty
        bool operator==(const Card&) const = default;
    };

    PluginFleetDashboard(PluginKit::PluginExecutionContext context, PluginKit::PluginRegistry& registry,
                         ActionCallback onExecuteAction);
    PluginFleetDashboard(const PluginFleetDashboard&) = delete;
    PluginFleetDashboard& operator=(const PluginFleetDashboard&) = delete;

    /// Collects a fresh summary (loading meanwhile); runs when the view appears and at
    /// each tap of the refresh button.
    void refreshSummary();
    /// `onLoadingChanged` hears every change of the loading flag (the view redraws).
    void setLoadingObserver(std::function<void(bool)> onLoadingChanged) { m_onLoadingChanged = std::move(onLoadingChanged); }

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<PluginKit::PluginFleetHub::TenantHubSummary>& summary() const { return m_summary; }
    [[nodiscard]] Content content() const;
    /// "[" + tenant id + "]".
    [[nodiscard]] std::string tenantBadge() const;
    /// "총 N개 어댑터 중 M개 정상 가동" while there is a summary.
    [[nodiscard]] std::optional<std::string> countLine() const;
    /// The summary's cards in its order.
    [[nodiscard]] std::vector<Card> cards() const;

    /// An action tap: the owner's callback with the plug-in id, the action name and no
    /// arguments, and one console line. Without a callback only the line is added.
    void executeAction(const std::string& pluginId, const std::string& action);
    /// The console lines, oldest first (shown only when not empty).
    [[nodiscard]] const std::vector<std::string>& executionLogs() const { return m_executionLogs; }
    void clearLogs() { m_executionLogs.clear(); }

    /// The count line's format key (two integer slots).
    static constexpr const char* countFormatKey = "총 %lld개 어댑터 중 %lld개 정상 가동";

private:
    void setLoading(bool loading);

    PluginKit::PluginExecutionContext m_context;
    PluginKit::PluginRegistry& m_registry;
    ActionCallback m_onExecuteAction;
    std::optional<PluginKit::PluginFleetHub::TenantHubSummary> m_summary;
    bool m_isLoading = false;
    std::vector<std::string> m_executionLogs;
    std::function<void(bool)> m_onLoadingChanged;
};

}  // namespace SettingsUIKit
