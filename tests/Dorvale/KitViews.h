#pragma once

#include "QmlHarness.h"

#include <QByteArray>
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

}  // namespace DorvaleTest
