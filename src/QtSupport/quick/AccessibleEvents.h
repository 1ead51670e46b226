#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// What Qt Quick leaves untold to assistive technology, told from the views: events
/// that no property change of the item sends. Sent only while accessibility is active
/// (a screen reader listens); a null item is ignored.
// Not final: QML instantiates a subclass of each registered type.
class AccessibleEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Tells that the keyboard works on the item now, while the focus stays with its
    /// owner: the entry an open list moved to by the arrow keys.
    Q_INVOKABLE void entryReached(QQuickItem* item) const;
    /// From now on tells where each of the block's controls is once a frame has drawn it
    /// after it was shown, and again when a layout moves it (not a scroll): Qt Quick
    /// tells a control's place only as it is shown, which for a block shown by a change
    /// of state is before the layout has placed it.
    Q_INVOKABLE void followPlaces(QQuickItem* block) const;
    /// Names the item without telling assistive technology: a text inside an owner that
    /// announces the same line itself, so that one line shown is heard once.
    Q_INVOKABLE void nameQuietly(QQuickItem* item, const QString& name) const;
};

}  // namespace Dorvale
