#pragma once

#include "Dorvale/AppModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The apps catalogue's filtered products as a list model for its grid and list: each
/// pass (a filter, search or model change) runs the model's `softwareCatalog` once and
/// changes only the rows that differ (removed, inserted or changed in place), so a
/// keystroke does not hand every product to QML again nor rebuild the shown cards.
/// Everything of the pass but the rows (statistics, chips, titles, empty notice) is
/// `summary`.
// Not final: QML instantiates a subclass of each registered type.
class SoftwareCatalogRows : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Dorvale::AppModel* model READ model WRITE setModel NOTIFY inputsChanged)
    /// search, installableOnly, consumerReadyOnly, installedOnly, updateOnly, runtime.
    Q_PROPERTY(QVariantMap filter READ filter WRITE setFilter NOTIFY inputsChanged)
    /// The model's catalogue revision: a new value runs the pass again.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The shown product ids, in order.
    Q_PROPERTY(QVariantList productIds READ productIds NOTIFY countChanged)

public:
    enum Role { productRole = Qt::UserRole + 1 };

    explicit SoftwareCatalogRows(QObject* parent = nullptr);

    [[nodiscard]] AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    [[nodiscard]] QVariantMap filter() const { return m_filter; }
    void setFilter(const QVariantMap& filter);
    [[nodiscard]] int revision() const { return m_revision; }
    void setRevision(int revision);
    [[nodiscard]] QVariantMap summary() const { return m_summary; }
    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] QVariantList productIds() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void summaryChanged();
    void countChanged();

private:
    void update();
    /// Turns the shown rows into `rows` by removals, insertions and in-place changes
    /// when both keep the catalogue's order; otherwise resets.
    void apply(const QVariantList& rows);

    QPointer<AppModel> m_model;
    QVariantMap m_filter;
    int m_revision = 0;
    bool m_complete = false;
    QVariantMap m_summary;
    QVariantList m_rows;
};

}  // namespace Dorvale
