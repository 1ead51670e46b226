#include "SoftwareCatalogRows.h"

#include <QSet>

using namespace Dorvale;

namespace {

qint64 idOf(const QVariant& row)
{
    return row.toMap().value(QStringLiteral("productId")).toLongLong();
}

}  // namespace

SoftwareCatalogRows::SoftwareCatalogRows(QObject* parent)
    : QAbstractListModel(parent)
{
}

void SoftwareCatalogRows::setModel(AppModel* model)
{
    if (m_model != model) {
        m_model = model;
        update();
        Q_EMIT inputsChanged();
    }
}

void SoftwareCatalogRows::setFilter(const QVariantMap& filter)
{
    if (m_filter != filter) {
        m_filter = filter;
        update();
        Q_EMIT inputsChanged();
    }
}

void SoftwareCatalogRows::setRevision(int revision)
{
    if (m_revision != revision) {
        m_revision = revision;
        update();
        Q_EMIT inputsChanged();
    }
}

QVariantList SoftwareCatalogRows::productIds() const
{
    QVariantList ids;
    ids.reserve(m_rows.size());
    for (const QVariant& row : m_rows) {
        ids.push_back(idOf(row));
    }
    return ids;
}

int SoftwareCatalogRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SoftwareCatalogRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != productRole) {
        return {};
    }
    return m_rows[index.row()];
}

QHash<int, QByteArray> SoftwareCatalogRows::roleNames() const
{
    return {{productRole, QByteArrayLiteral("product")}};
}

void SoftwareCatalogRows::componentComplete()
{
    m_complete = true;
    update();
}

void SoftwareCatalogRows::update()
{
    // Until QML has set every input, a pass would only be thrown away.
    if (!m_complete || !m_model) {
        return;
    }
    QVariantMap result = m_model->softwareCatalog(m_filter, m_revision);
    const QVariantList rows = result.take(QStringLiteral("rows")).toList();
    const QVariantList shownBefore = productIds();
    apply(rows);
    if (result != m_summary) {
        m_summary = result;
        Q_EMIT summaryChanged();
    }
    if (productIds() != shownBefore) {
        Q_EMIT countChanged();
    }
}

void SoftwareCatalogRows::apply(const QVariantList& rows)
{
    QSet<qint64> next;
    for (const QVariant& row : rows) {
        next.insert(idOf(row));
    }
    // Removals first, from the end, so the indices before stay valid.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (!next.contains(idOf(m_rows[i]))) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // What is left must be in the new order; a reordered list is simply reset.
    qsizetype kept = 0;
    for (const QVariant& row : rows) {
        if (kept < m_rows.size() && idOf(row) == idOf(m_rows[kept])) {
            ++kept;
        }
    }
    if (kept != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < m_rows.size() && idOf(rows[i]) == idOf(m_rows[i])) {
            if (rows[i] != m_rows[i]) {
                m_rows[i] = rows[i];
                const QModelIndex at = index(static_cast<int>(i));
                Q_EMIT dataChanged(at, at, {productRole});
            }
            continue;
        }
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.insert(i, rows[i]);
        endInsertRows();
    }
}
