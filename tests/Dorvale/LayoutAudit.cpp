/*
 * Audits a window's controls for three faults: being impossible to bring into view, having no
 * accessible name, and overlapping one another. The controls are collected from the window's
 * content item, then each is checked alone and finally against the later ones in the list. Reach
 * is judged by walking from a control up through its parents, where scroll areas extend what
 * counts as visible and clipping items limit it. All rectangles are compared in scene coordinates,
 * and findings are returned as text, so an empty list means no fault was found.
 */
#include "LayoutAudit.h"

#include "LayoutItems.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

#include <algorithm>
#include <vector>

using namespace DorvaleTest::LayoutItems;

namespace {

/// The name a screen reader says: the item's Accessible.name, else for a button its text
/// (Qt names buttons by their text once assistive technology is active, which the
/// offscreen platform never is).
QString accessibleName(const QQuickItem& item)
{
    // The attached object is recognised by part of its class name. A blank name does not end the
    // search, so a button can still fall back to its text.
    for (const QObject* child : item.children()) {
        if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached")) {
            if (const QString name = child->property("name").toString(); !name.trimmed().isEmpty()) {
                return name;
            }
        }
    }
    return inherits(item, "QQuickAbstractButton") ? item.property("text").toString() : QString();
}

/// The part of the window a scroll area lets a person bring into view: its content
/// along the directions it scrolls, its own frame along the others.
QRectF reachableThrough(const QQuickItem& flickable)
{
    const QRectF frame = sceneRect(flickable);
    // These are read by property name, and a missing property would silently become 0.
    const double contentX = flickable.property("contentX").toDouble();
    const double contentY = flickable.property("contentY").toDouble();
    const double originX = flickable.property("originX").toDouble();
    const double originY = flickable.property("originY").toDouble();
    const double contentWidth = flickable.property("contentWidth").toDouble();
    const double contentHeight = flickable.property("contentHeight").toDouble();
    // Scrolling moves the content against the offset: with originY 0, contentY 120 and
    // contentHeight 500, it spans -120 to 380 in the scroll area's own coordinates.
    const QRectF content =
        flickable.mapRectToScene(QRectF(originX - contentX, originY - contentY, contentWidth, contentHeight));
    const bool interactive = flickable.property("interactive").toBool();
    const int direction = flickable.property("flickableDirection").toInt();
    // Flickable.HorizontalFlick is 1, VerticalFlick 2; the others scroll where the
    // content is larger.
    const bool horizontal = interactive && contentWidth > flickable.width() + tolerance && direction != 2;
    // A direction of 1 rules out vertical scrolling however tall the content is, just as 2 rules
    // out horizontal above. A non-interactive area keeps only its frame.
    const bool vertical = interactive && contentHeight > flickable.height() + tolerance && direction != 1;
    QRectF reach = frame;
    if (horizontal) {
        reach.setLeft(std::min(frame.left(), content.left()));
        reach.setRight(std::max(frame.right(), content.right()));
    }
    if (vertical) {
        reach.setTop(std::min(frame.top(), content.top()));
        reach.setBottom(std::max(frame.bottom(), content.bottom()));
    }
    return reach;
}

/// Why the control cannot be brought into reach, or nothing.
QString reachFault(const QQuickItem& control, const QRectF& window)
{
    QRectF rect = sceneRect(control);
    // A scroll area is tested by its reach and never by its clip, because content outside its
    // frame can still be scrolled in.
    for (const QQuickItem* at = control.parentItem(); at != nullptr; at = at->parentItem()) {
        if (isFlickable(*at)) {
            if (!within(rect, reachableThrough(*at))) {
                return QStringLiteral("out of reach in the scroll area ") + describe(*at);
            }
            // Once scrolled into view, the control shows inside this area's frame, so outer
            // parents must be able to reach the frame rather than the control's current position.
            rect = sceneRect(*at);
        } else if (at->clip() && !within(rect, sceneRect(*at))) {
            return QStringLiteral("clipped by ") + describe(*at);
        }
    }
    if (!within(rect, window)) {
        return QStringLiteral("outside the window");
    }
    return {};
}

}  // namespace

QStringList DorvaleTest::layoutFaults(QQuickWindow& window, const QStringList& unnamedAllowed)
{
    std::vector<QQuickItem*> controls;
    collectControls(*window.contentItem(), controls);
    const QRectF frame(0, 0, window.width(), window.height());
    QStringList faults;
    for (const QQuickItem* control : controls) {
        // Disabled controls skip only the reach check; they still need a name and must not overlap
        // others.
        if (control->isEnabled()) {
            if (const QString fault = reachFault(*control, frame); !fault.isEmpty()) {
                faults << describe(*control) + QStringLiteral(": ") + fault;
            }
        }
        if (accessibleName(*control).trimmed().isEmpty() && !unnamedAllowed.contains(control->objectName())) {
            faults << describe(*control) + QStringLiteral(": no accessible name");
        }
    }
    // Starting b after a visits each pair once, so an overlap is reported a single time.
    for (std::size_t a = 0; a < controls.size(); ++a) {
        const QRectF first = drawnRect(*controls[a], frame);
        if (first.isEmpty()) {
            continue;
        }
        for (std::size_t b = a + 1; b < controls.size(); ++b) {
            const QQuickItem& one = *controls[a];
            const QQuickItem& other = *controls[b];
            // Controls in different layers may cover each other, and a control nested in another
            // necessarily shares its area.
            if (layerOf(one) != layerOf(other) || isAncestor(one, other) || isAncestor(other, one)) {
                continue;
            }
            const QRectF overlap = first & drawnRect(other, frame);
            // Both dimensions must exceed the tolerance, so neighbours spanning 0 to 100 and 100
            // to 200 share an edge with overlap width 0 and pass.
            if (overlap.width() > tolerance && overlap.height() > tolerance) {
                faults << describe(one) + QStringLiteral(" overlaps ") + describe(other);
            }
        }
    }
    return faults;
}

std::vector<QQuickItem*> DorvaleTest::visibleControls(QQuickWindow& window)
{
    // The pointers refer to items in the window's tree and must not be used after those items are
    // destroyed.
    std::vector<QQuickItem*> controls;
    collectControls(*window.contentItem(), controls);
    return controls;
}

QString DorvaleTest::describeControl(const QQuickItem& control)
{
    return describe(control);
}
