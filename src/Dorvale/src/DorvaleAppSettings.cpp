// The application shell's Settings window.

#include "Dorvale/DorvaleApp.h"


using namespace Dorvale;

QQuickWindow* DorvaleApp::openSettingsWindow()
{
    if (m_settingsWindow) {
        m_settingsWindow->show();
        m_settingsWindow->raise();
        m_settingsWindow->requestActivate();
        return m_settingsWindow;
    }
    QQuickWindow* window = buildWindow(QStringLiteral("SettingsWindow.qml"), "Settings");
    if (window == nullptr) {
        return nullptr;
    }
    m_settingsWindow = window;
    window->show();
    return window;
}

QQuickWindow* DorvaleApp::settingsWindow() const
{
    return m_settingsWindow && m_settingsWindow->isVisible() ? m_settingsWindow.data() : nullptr;
}
