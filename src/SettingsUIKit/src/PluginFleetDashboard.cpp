/*
 * Keeps the last fleet summary and the console log of one tenant's dashboard, and derives what the
 * view shows from them. refreshSummary collects a new summary between two loading notifications;
 * content, countLine and cards then read the stored one. executeAction logs a tap and hands it to
 * the owner's callback, without collecting again.
 */
#include "SettingsUIKit/PluginFleetDashboard.h"

#include "LocalizationKit/CLILocalization.h"

#include <algorithm>

using namespace SettingsUIKit;

PluginFleetDashboard::PluginFleetDashboard(PluginKit::PluginExecutionContext context,
                                           PluginKit::PluginRegistry& registry, ActionCallback onExecuteAction)
    : m_context(std::move(context)), m_registry(registry), m_onExecuteAction(std::move(onExecuteAction))
{
}

void PluginFleetDashboard::setLoading(bool loading)
{
    // Stored before the callback runs, so a listener that reads the state sees the new value.
    m_isLoading = loading;
    if (m_onLoadingChanged) {
        m_onLoadingChanged(loading);
    }
}

void PluginFleetDashboard::refreshSummary()
{
    setLoading(true);
    m_summary = PluginKit::PluginFleetHub().collectSummary(m_context, m_registry);
    // Loading ends only after the summary is stored, so a listener notified here already finds the
    // new cards.
    setLoading(false);
}

PluginFleetDashboard::Content PluginFleetDashboard::content() const
{
    // Progress shows only while there is no summary yet; a later refresh keeps the old list
    // visible.
    if (m_isLoading && !m_summary) {
        return Content::progress;
    }
    return m_summary ? Content::list : Content::empty;
}

std::string PluginFleetDashboard::tenantBadge() const
{
    return "[" + m_context.tenantId + "]";
}

std::optional<std::string> PluginFleetDashboard::countLine() const
{
    if (!m_summary) {
        return std::nullopt;
    }
    return LocalizationKit::CLILocalization::substituteSlots(
        countFormatKey, {std::to_string(m_summary->totalPlugins), std::to_string(m_summary->healthyCount)});
}

std::vector<PluginFleetDashboard::Card> PluginFleetDashboard::cards() const
{
    std::vector<Card> result;
    if (!m_summary) {
        return result;
    }
    for (const auto& card : m_summary->cards) {
        // The map already orders its keys ascending by byte, which is the order shown.
        std::vector<std::pair<std::string, std::string>> state(card.fastState.begin(), card.fastState.end());
        result.push_back({card.pluginId, card.name, "v" + card.version, card.isHealthy, card.actions, std::move(state)});
    }
    return result;
}

void PluginFleetDashboard::executeAction(const std::string& pluginId, const std::string& action)
{
    // Logged first, so the line is there even when no callback is set or the callback throws.
    m_executionLogs.push_back("▶ " + pluginId + " · " + action);
    if (m_onExecuteAction) {
        m_onExecuteAction(pluginId, action, {});
    }
}
