#pragma once

#include "QtSupport/AppLocalization.h"

#include "SettingsUIKit/PluginFleetDashboard.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Dorvale {

/// The Qt face of the plug-in fleet dashboard: one tenant's plug-in cards, the count
/// line, the loading state and the console, for the dashboard view. The fixed texts are
/// looked up with their Korean wording as the key. GUI thread only.
class PluginFleetDashboardModel final : public QObject {
    Q_OBJECT
    /// "progress", "list" or "empty".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString tenantBadge READ tenantBadge CONSTANT)
    /// Empty while there is no summary.
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    /// pluginId, name, versionText, isHealthy, actions (texts), fastState (key/value maps,
    /// keys ascending); in the summary's order.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QStringList executionLogs READ executionLogs NOTIFY executionLogsChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    PluginFleetDashboardModel(PluginKit::PluginExecutionContext context, PluginKit::PluginRegistry& registry,
                              SettingsUIKit::PluginFleetDashboard::ActionCallback onExecuteAction,
                              AppLocalization& localization, QObject* parent = nullptr);

    [[nodiscard]] QString content() const;
    [[nodiscard]] bool isLoading() const { return m_dashboard.isLoading(); }
    [[nodiscard]] QString tenantBadge() const;
    [[nodiscard]] QString countLine() const;
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] QStringList executionLogs() const;
    [[nodiscard]] QString language() const { return m_localization.language(); }

    /// Collects a fresh summary (when the view appears and at each refresh tap).
    Q_INVOKABLE void refresh();
    /// An action tap: the owner's callback with no arguments, and a console line.
    Q_INVOKABLE void executeAction(const QString& pluginId, const QString& action);
    Q_INVOKABLE void clearLogs();
    /// The text of a fixed Korean text used as its own key.
    Q_INVOKABLE QString text(const QString& key, const QString& language = {}) const;

Q_SIGNALS:
    void changed();
    void executionLogsChanged();
    void languageChanged();

private:
    SettingsUIKit::PluginFleetDashboard m_dashboard;
    AppLocalization& m_localization;
};

}  // namespace Dorvale
