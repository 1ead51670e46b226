/*
 * Lays out the visible children in wrapping rows during Qt Quick's polish step. Changes to
 * spacing, size or children only request a polish, so several in one frame share one updatePolish,
 * which places the children and then reports the height needed.
 */
#include "FlowLayoutItem.h"

#include "SettingsUIKit/FlowLayout.h"

#include <vector>

using namespace Dorvale;

FlowLayoutItem::FlowLayoutItem(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayoutItem::setSpacing(double spacing)
{
    if (spacing != m_spacing) {
        m_spacing = spacing;
        Q_EMIT spacingChanged();
        polish();
    }
}

void FlowLayoutItem::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayoutItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Cuts every connection from the removed child, so its later changes no longer cause a
        // layout here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayoutItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move leaves the children's local positions valid.
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
    }
}

void FlowLayoutItem::updatePolish()
{
    // Both vectors are filled together, so one index finds a child, its size and its point.
    std::vector<QQuickItem*> children;
    std::vector<SettingsUIKit::FlowLayout::Size> sizes;
    for (QQuickItem* child : childItems()) {
        // A Repeater is an item of the tree but no content of the row.
        if (child->isVisible() && !child->inherits("QQuickRepeater")) {
            children.push_back(child);
            sizes.push_back({child->implicitWidth(), child->implicitHeight()});
        }
    }
    const SettingsUIKit::FlowLayout layout{m_spacing};
    const auto points = layout.placeSubviews({0, 0, width(), height()}, sizes);
    for (std::size_t index = 0; index < children.size(); ++index) {
        children[index]->setPosition({points[index].x, points[index].y});
        children[index]->setSize({sizes[index].width, sizes[index].height});
    }
    // The height is computed from the width alone, so if the new implicit height resizes this
    // item, the next polish gets the same value and the cycle ends.
    const auto fitted = layout.sizeThatFits(width() > 0 ? std::optional(width()) : std::nullopt, sizes);
    setImplicitHeight(fitted.height);
}
