/*
 * Adapts the tenant picker's list for QML. The setters store the Qt values and signal a change;
 * entries() copies them into a temporary TenantSwitcher and converts its result to maps, so the
 * list is rebuilt at each read.
 */
#include "TenantSwitcherEntries.h"

#include "SettingsUIKit/TenantSwitcher.h"

using namespace Dorvale;

namespace {

SettingsUIKit::TenantSwitcher switcher(const QString& defaultTitle, const QStringList& tenants)
{
    SettingsUIKit::TenantSwitcher result;
    result.defaultTitle = defaultTitle.toStdString();
    for (const QString& tenant : tenants) {
        result.tenants.push_back(tenant.toStdString());
    }
    return result;
}

}  // namespace

void TenantSwitcherEntries::setDefaultTitle(const QString& title)
{
    // Assigning an equal title emits nothing, which spares bindings on entries a needless rebuild.
    if (title != m_defaultTitle) {
        m_defaultTitle = title;
        Q_EMIT changed();
    }
}

void TenantSwitcherEntries::setTenants(const QStringList& tenants)
{
    if (tenants != m_tenants) {
        m_tenants = tenants;
        Q_EMIT changed();
    }
}

QVariantList TenantSwitcherEntries::entries() const
{
    QVariantList list;
    for (const auto& entry : switcher(m_defaultTitle, m_tenants).entries()) {
        list.push_back(QVariantMap{{QStringLiteral("tag"), QString::fromStdString(entry.tag)},
                                   {QStringLiteral("title"), QString::fromStdString(entry.title)}});
    }
    return list;
}
