/*
 * Exposes the plug-in fleet dashboard to QML: its standard types become strings, lists and maps,
 * and its changes become signals. The dashboard holds the state, and the getters convert it afresh
 * at each read. Refreshing, running an action and clearing the log go to the dashboard first and
 * emit afterwards, so a binding that reads on the signal sees the new state.
 */
#include "PluginFleetDashboardModel.h"

#include <QVariantMap>

using namespace Dorvale;

// The registry and the localization object are held by reference, so both must outlive this model.
PluginFleetDashboardModel::PluginFleetDashboardModel(PluginKit::PluginExecutionContext context,
                                                     PluginKit::PluginRegistry& registry,
                                                     SettingsUIKit::PluginFleetDashboard::ActionCallback onExecuteAction,
                                                     AppLocalization& localization, QObject* parent)
    : QObject(parent)
    , m_dashboard(std::move(context), registry, std::move(onExecuteAction))
    , m_localization(localization)
{
    // Lets the view follow the loading flag while refreshSummary is still running, before refresh
    // emits its own signal.
    m_dashboard.setLoadingObserver([this](bool) { Q_EMIT changed(); });
    // A new language and new texts for the same language both make shown texts stale, so both are
    // passed on as one signal.
    connect(&m_localization, &AppLocalization::languageChanged, this, &PluginFleetDashboardModel::languageChanged);
    connect(&m_localization, &AppLocalization::textsChanged, this, &PluginFleetDashboardModel::languageChanged);
    // The count line is looked up too.
    connect(this, &PluginFleetDashboardModel::languageChanged, this, &PluginFleetDashboardModel::changed);
}

QString PluginFleetDashboardModel::content() const
{
    switch (m_dashboard.content()) {
    case SettingsUIKit::PluginFleetDashboard::Content::progress: return QStringLiteral("progress");
    case SettingsUIKit::PluginFleetDashboard::Content::list: return QStringLiteral("list");
    case SettingsUIKit::PluginFleetDashboard::Content::empty: return QStringLiteral("empty");
    }
    // With no default label above, a compiler can warn when a new enumerator lacks a case.
    return {};
}

QString PluginFleetDashboardModel::tenantBadge() const
{
    return QString::fromStdString(m_dashboard.tenantBadge());
}

QString PluginFleetDashboardModel::countLine() const
{
    const auto& summary = m_dashboard.summary();
    if (!summary) {
        return {};
    }
    // The total goes first, then the healthy count: with 5 plug-ins and 4 healthy, format receives
    // 5 and 4 and fills the slots with "5" and "4".
    return m_localization.format(QString::fromUtf8(SettingsUIKit::PluginFleetDashboard::countFormatKey),
                                 {QVariant::fromValue(static_cast<qlonglong>(summary->totalPlugins)),
                                  QVariant::fromValue(static_cast<qlonglong>(summary->healthyCount))});
}

QVariantList PluginFleetDashboardModel::cards() const
{
    QVariantList list;
    for (const SettingsUIKit::PluginFleetDashboard::Card& card : m_dashboard.cards()) {
        QStringList actions;
        for (const std::string& action : card.actions) {
            actions.push_back(QString::fromStdString(action));
        }
        QVariantList fastState;
        // The pairs go out as a list, which keeps the dashboard's order.
        for (const auto& [key, value] : card.fastState) {
            fastState.push_back(QVariantMap{{QStringLiteral("key"), QString::fromStdString(key)},
                                            {QStringLiteral("value"), QString::fromStdString(value)}});
        }
        // QML reads these keys by name, so a renamed key shows up there as undefined, not as a
        // compile error.
        list.push_back(QVariantMap{{QStringLiteral("pluginId"), QString::fromStdString(card.pluginId)},
                                   {QStringLiteral("name"), QString::fromStdString(card.name)},
                                   {QStringLiteral("versionText"), QString::fromStdString(card.versionText)},
                                   {QStringLiteral("isHealthy"), card.isHealthy},
                                   {QStringLiteral("actions"), actions},
                                   {QStringLiteral("fastState"), fastState}});
    }
    return list;
}

QStringList PluginFleetDashboardModel::executionLogs() const
{
    QStringList lines;
    for (const std::string& line : m_dashboard.executionLogs()) {
        lines.push_back(QString::fromStdString(line));
    }
    return lines;
}

void PluginFleetDashboardModel::refresh()
{
    m_dashboard.refreshSummary();
    // Bindings read again here even if the summary was stored after the last change of the loading
    // flag.
    Q_EMIT changed();
}

void PluginFleetDashboardModel::executeAction(const QString& pluginId, const QString& action)
{
    m_dashboard.executeAction(pluginId.toStdString(), action.toStdString());
    Q_EMIT executionLogsChanged();
}

void PluginFleetDashboardModel::clearLogs()
{
    m_dashboard.clearLogs();
    Q_EMIT executionLogsChanged();
}

// The lookup uses only the key. A binding that passes a property as the second argument depends on
// it, and so is evaluated again when that property changes.
QString PluginFleetDashboardModel::text(const QString& key, const QString& /*language*/) const
{
    return m_localization.string(key);
}
