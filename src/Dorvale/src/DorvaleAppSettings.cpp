// The application shell's Settings window.

#include "Dorvale/DorvaleApp.h"

#include <QGuiApplication>

#include <algorithm>

using namespace Dorvale;

QQuickWindow* DorvaleApp::openSettingsWindow()
{
    if (!m_settingsWindow) {
        QQuickWindow* window = buildWindow(QStringLiteral("SettingsWindow.qml"), "Settings");
        if (window == nullptr) {
            return nullptr;
        }
        m_settingsWindow = window;
        // The hub it was opened from takes the keyboard back when it closes: without a
        // window manager nothing else would, and no window would be active.
        const auto hubs = hubWindows();
        const auto active = std::find(hubs.begin(), hubs.end(), QGuiApplication::focusWindow());
        QPointer<QQuickWindow> opener = active != hubs.end() ? *active : nullptr;
        connect(window, &QWindow::visibleChanged, this, [this, opener](bool visible) {
            if (visible) {
                return;
            }
            const auto open = hubWindows();
            QQuickWindow* hub = opener && opener->isVisible() ? opener.data() : (open.empty() ? nullptr : open.front());
            if (hub != nullptr) {
                hub->requestActivate();
            }
        });
    }
    // Shown, it asks to be active, as no window manager may make it so.
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->requestActivate();
    return m_settingsWindow;
}

QQuickWindow* DorvaleApp::settingsWindow() const
{
    return m_settingsWindow && m_settingsWindow->isVisible() ? m_settingsWindow.data() : nullptr;
}
