#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The tenant picker's entries: the default entry (tag "") first, then one per tenant,
/// tagged with its own name.
// Not final: QML instantiates a subclass of each registered type.
class TenantSwitcherEntries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString defaultTitle READ defaultTitle WRITE setDefaultTitle NOTIFY changed)
    Q_PROPERTY(QStringList tenants READ tenants WRITE setTenants NOTIFY changed)
    /// Per entry: tag and title.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QString defaultTitle() const { return m_defaultTitle; }
    void setDefaultTitle(const QString& title);
    [[nodiscard]] QStringList tenants() const { return m_tenants; }
    void setTenants(const QStringList& tenants);
    [[nodiscard]] QVariantList entries() const;

Q_SIGNALS:
    void changed();

private:
    QString m_defaultTitle;
    QStringList m_tenants;
};

}  // namespace Dorvale
