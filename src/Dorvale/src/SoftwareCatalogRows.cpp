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
    // Removals first, from the end, so the indices before stay valid; each run of
    // neighbours goes in one change, so the views relayout once per run, not per row.
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (next.contains(idOf(m_rows[last]))) {
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !next.contains(idOf(m_rows[first - 1]))) {
            --first;
        }
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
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
    qsizetype i = 0;
    while (i < rows.size()) {
        const bool keptHere = i < m_rows.size();
        if (keptHere && idOf(rows[i]) == idOf(m_rows[i])) {
            if (rows[i] != m_rows[i]) {
                m_rows[i] = rows[i];
                const QModelIndex at = index(static_cast<int>(i));
                Q_EMIT dataChanged(at, at, {productRole});
            }
            ++i;
            continue;
        }
        // New rows up to the next kept one (or the end) go in as one run: the first
        // pass over a full catalogue is one insertion, not one per product.
        qsizetype end = i;
        while (end < rows.size() && !(keptHere && idOf(rows[end]) == idOf(m_rows[i]))) {
            ++end;
        }
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        m_rows = m_rows.mid(0, i) + rows.mid(i, end - i) + m_rows.mid(i);
        endInsertRows();
        i = end;
    }
}
