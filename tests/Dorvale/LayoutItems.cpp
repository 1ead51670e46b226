/*
 * Answers questions about the place, class and visibility of Qt Quick items by walking parent
 * chains and meta-objects, and keeps no state. collectControls walks down from an item, drops what
 * is hidden or transparent and asks isControl about the rest. Classes are matched by name up the
 * chain of base classes, so no private Qt headers are needed. Rectangles are taken in scene
 * coordinates, which makes items under different parents comparable.
 */
#include "LayoutItems.h"

#include <QMetaObject>
#include <QQuickItem>

using namespace DorvaleTest;

// These are C++ base classes: a button declared in QML has a generated class name, but still has
// QQuickAbstractButton among its bases.
static bool isControlClass(const QQuickItem& item)
{
    for (const char* className : {"QQuickAbstractButton", "QQuickComboBox", "QQuickSlider", "QQuickSpinBox",
                                  "QQuickTextField", "QQuickTextArea"}) {
        if (LayoutItems::inherits(item, className)) {
            return true;
        }
    }
    return false;
}

/// A part of a larger control (the editor of a combo or spin box, the text of a field)
/// is not a control of its own.
static bool isPartOfControl(const QQuickItem& item, bool anyControl)
{
    // With anyControl false, only a combo or spin box above counts, so a button inside some other
    // focusable item stays a control.
    for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (anyControl ? isControlClass(*at)
                       : (LayoutItems::inherits(*at, "QQuickComboBox") || LayoutItems::inherits(*at, "QQuickSpinBox"))) {
            return true;
        }
    }
    return false;
}

bool LayoutItems::inherits(const QObject& object, const char* className)
{
    for (const QMetaObject* meta = object.metaObject(); meta != nullptr; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

bool LayoutItems::isControl(const QQuickItem& item)
{
    // Comes before the Tab test, so a popup's root item that takes Tab focus is not counted.
    if (inherits(item, "QQuickPopupItem")) {
        return false;
    }
    if (isControlClass(item) || item.activeFocusOnTab()) {
        return !isPartOfControl(item, false);
    }
    // A bare editable text is a control too.
    const bool text = inherits(item, "QQuickTextInput") || inherits(item, "QQuickTextEdit");
    return text && !item.property("readOnly").toBool() && !isPartOfControl(item, true);
}

bool LayoutItems::isFlickable(const QQuickItem& item)
{
    return inherits(item, "QQuickFlickable");
}

// Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25.
double LayoutItems::effectiveOpacity(const QQuickItem& item)
{
    double opacity = 1.0;
    for (const QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
        opacity *= at->opacity();
    }
    return opacity;
}

QRectF LayoutItems::sceneRect(const QQuickItem& item)
{
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// The clip walk starts at the parent, so the item's own clip does not cut its frame. It ends early
// once nothing is left.
QRectF LayoutItems::drawnRect(const QQuickItem& item, const QRectF& window)
{
    QRectF rect = sceneRect(item) & window;
    for (const QQuickItem* at = item.parentItem(); at != nullptr && !rect.isEmpty(); at = at->parentItem()) {
        if (at->clip()) {
            rect &= sceneRect(*at);
        }
    }
    return rect;
}

QString LayoutItems::describe(const QQuickItem& item)
{
    QString name = item.objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(item.metaObject()->className());
        const QString text = item.property("text").toString();
        if (!text.isEmpty()) {
            name += QStringLiteral(" \"%1\"").arg(text.left(40));
        }
        for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
            if (!at->objectName().isEmpty()) {
                name += QStringLiteral(" in ") + at->objectName();
                break;
            }
        }
    }
    const QRectF rect = sceneRect(item);
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(name)
        .arg(rect.x(), 0, 'f', 0)
        .arg(rect.y(), 0, 'f', 0)
        .arg(rect.width(), 0, 'f', 0)
        .arg(rect.height(), 0, 'f', 0);
}

// The nearest popup wins. The walk starts above the item, so a popup's own item belongs to the
// layer around it.
const QQuickItem* LayoutItems::layerOf(const QQuickItem& item)
{
    for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (inherits(*at, "QQuickPopupItem")) {
            return at;
        }
    }
    return nullptr;
}

bool LayoutItems::isAncestor(const QQuickItem& ancestor, const QQuickItem& item)
{
    for (const QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (at == &ancestor) {
            return true;
        }
    }
    return false;
}

// An inner right edge of 101 passes against an outer one of 100; 101.5 does not.
bool LayoutItems::within(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - tolerance && inner.top() >= outer.top() - tolerance &&
           inner.right() <= outer.right() + tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

void LayoutItems::collectControls(QQuickItem& item, std::vector<QQuickItem*>& controls)
{
    // Ends the whole branch: opacities multiply, so nothing below a transparent item can be drawn
    // more strongly.
    if (!item.isVisible() || effectiveOpacity(item) < 0.01) {
        return;
    }
    // A control under one pixel wide or high is left out, but its children are still visited.
    if (isControl(item) && item.width() >= 1 && item.height() >= 1) {
        controls.push_back(&item);
    }
    for (QQuickItem* child : item.childItems()) {
        collectControls(*child, controls);
    }
}
