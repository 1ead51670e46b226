#include "PlaceFollower.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include <iterator>

using namespace Dorvale;

namespace {

// Nothing says when a layout is done moving: a window being resized is only given each
// new size. A layout that has drawn nothing elsewhere for this long is taken as still.
constexpr int stillMilliseconds = 400;

/// Tells a listener to ask `item` where it is: shown is what makes one ask the place
/// again; the bridge sends nothing for a move.
void tellPlace(QQuickItem* item)
{
    QAccessibleEvent event(item, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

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

PlaceFollower::PlaceFollower(QQuickItem* block) : QObject(block), m_block(block)
{
    m_still.setSingleShot(true);
    m_still.setInterval(stillMilliseconds);
    connect(&m_still, &QTimer::timeout, this, &PlaceFollower::tellMoved);
    connect(block, &QQuickItem::windowChanged, this, &PlaceFollower::followFramesOf);
    followFramesOf(block->window());
}

void PlaceFollower::followFramesOf(QQuickWindow* window)
{
    disconnect(m_frames);
    m_still.stop();
    m_told.clear();
    m_drawn.clear();
    if (window != nullptr) {
        // Swapped on the render thread; the items are read on their own.
        m_frames = connect(window, &QQuickWindow::frameSwapped, this, &PlaceFollower::frameDrawn, Qt::QueuedConnection);
    }
}

void PlaceFollower::frameDrawn()
{
    if (!QAccessible::isActive()) {
        m_still.stop();
        m_told.clear();
        m_drawn.clear();
        return;
    }
    Places places = shownPlaces();
    bool moving = false;
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        if (!m_told.contains(place.key())) {
            tellPlace(place.key());
            m_told.insert(place.key(), place.value());
        }
        const auto drawn = m_drawn.constFind(place.key());
        moving = moving || (drawn != m_drawn.cend() && *drawn != place.value());
    }
    // Items hidden or gone are forgotten, so no address outlives its item here and one
    // shown anew is told anew.
    for (auto told = m_told.begin(); told != m_told.end();) {
        told = places.contains(told.key()) ? std::next(told) : m_told.erase(told);
    }
    m_drawn = std::move(places);
    if (moving) {
        m_still.start();
    }
}

void PlaceFollower::tellMoved()
{
    if (!QAccessible::isActive()) {
        return;
    }
    Places places = shownPlaces();
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const auto told = m_told.constFind(place.key());
        if (told == m_told.cend() || *told != place.value()) {
            tellPlace(place.key());
        }
    }
    m_told = places;
    m_drawn = std::move(places);
}

PlaceFollower::Places PlaceFollower::shownPlaces() const
{
    Places places;
    collectShown(m_block, scrolledContentOf(m_block), places);
    return places;
}

void PlaceFollower::collectShown(QQuickItem* item, const QQuickItem* scrolled, Places& places) const
{
    if (!item->isVisible()) {
        return;
    }
    // Within the scrolled content, a scroll moves nothing; a layout does. The item's own
    // size, as its extents are told: a text field's bounds are its text's and stay put
    // when the layout widens the field.
    places.insert(item, item->mapRectToItem(scrolled, QRectF(QPointF(), item->size())));
    for (QQuickItem* child : item->childItems()) {
        collectShown(child, scrolled, places);
    }
}
