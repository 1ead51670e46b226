#pragma once

#include "QmlHarness.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace DorvaleTest {

/// Loads QML text that imports the application's module (whose qmldir lies at the
/// resource root, which Qt 6.4 does not search by default).
inline QQuickWindow* loadKitView(QmlHarness& harness, const QByteArray& qml, const QVariantMap& initialProperties = {})
{
    harness.engine().addImportPath(QStringLiteral("qrc:/"));
    return harness.loadText(qml, initialProperties);
}

/// The object of that name in the visual tree below `item` (delegates and a Loader's
/// item are no QObject children of their view), else among QObject children.
inline QObject* findInTree(QQuickItem* item, const QString& objectName)
{
    if (item == nullptr) {
        return nullptr;
    }
    if (item->objectName() == objectName) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QObject* found = findInTree(child, objectName)) {
            return found;
        }
    }
    return item->findChild<QObject*>(objectName);
}

inline QObject* findInWindow(QQuickWindow& window, const QString& objectName)
{
    QObject* found = findInTree(window.contentItem(), objectName);
    return found != nullptr ? found : QmlHarness::find(window, objectName);
}

}  // namespace DorvaleTest
