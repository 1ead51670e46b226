// The application shell's Settings window.

#include "Dorvale/DorvaleApp.h"

#include <QQmlComponent>
#include <QUrl>

using namespace Dorvale;

QQuickWindow* DorvaleApp::openSettingsWindow()
{
    if (m_settingsWindow) {
        m_settingsWindow->show();
        m_settingsWindow->raise();
        m_settingsWindow->requestActivate();
        return m_settingsWindow;
    }
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Dorvale/qml/SettingsWindow.qml")));
    QObject* root = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(m_model.get())}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        qCritical("Dorvale: the Settings window did not build: %s", qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    window->setFlag(Qt::Window);
    // Closed is gone: the next Settings… builds it afresh, as the hub windows do.
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            window->deleteLater();
        }
    });
    m_settingsWindow = window;
    window->show();
    return window;
}

QQuickWindow* DorvaleApp::settingsWindow() const
{
    return m_settingsWindow && m_settingsWindow->isVisible() ? m_settingsWindow.data() : nullptr;
}
