#include "PlaceFollower.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Dorvale;

PlaceFollower::PlaceFollower(QQuickItem* block) : QObject(block), m_block(block)
{
    connect(block, &QQuickItem::windowChanged, this, &PlaceFollower::followFramesOf);
    followFramesOf(block->window());
}

void PlaceFollower::followFramesOf(QQuickWindow* window)
{
    disconnect(m_frames);
    m_told.clear();
    if (window != nullptr) {
        // Swapped on the render thread; the items are read on their own.
        m_frames = connect(window, &QQuickWindow::frameSwapped, this, &PlaceFollower::tellPlaced, Qt::QueuedConnection);
    }
}

namespace {

/// What `item` scrolls with: the content of the nearest view that scrolls it, else the
/// window's whole scene (null).
const QQuickItem* scrolledContentOf(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (at->parentItem() != nullptr && at->parentItem()->inherits("QQuickFlickable")) {
            return at;
        }
    }
    return nullptr;
}

}  // namespace

void PlaceFollower::tellPlaced()
{
    if (!QAccessible::isActive()) {
        m_told.clear();
        return;
    }
    QHash<QQuickItem*, QRectF> places;
    collectShown(m_block, scrolledContentOf(m_block), places);
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const auto told = m_told.constFind(place.key());
        if (told == m_told.cend() || *told != place.value()) {
            // Shown is what makes a listener ask the place again; the bridge sends
            // nothing for a move.
            QAccessibleEvent event(place.key(), QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&event);
        }
    }
    // Items hidden or gone are forgotten, so no address outlives its item here and one
    // shown anew is told anew.
    m_told = std::move(places);
}

void PlaceFollower::collectShown(QQuickItem* item, const QQuickItem* scrolled,
                                 QHash<QQuickItem*, QRectF>& places) const
{
    if (!item->isVisible()) {
        return;
    }
    // Within the scrolled content, a scroll moves nothing; a layout does.
    places.insert(item, item->mapRectToItem(scrolled, item->boundingRect()));
    for (QQuickItem* child : item->childItems()) {
        collectShown(child, scrolled, places);
    }
}
