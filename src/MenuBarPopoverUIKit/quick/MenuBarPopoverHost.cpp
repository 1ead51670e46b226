/*
 * Shows a tray icon and opens a QML popover window when it is clicked. install() asks whether a
 * tray exists and creates the icon; open() needs that icon, builds the window on first use and
 * shows the same one afterwards. The engine and the model are held by reference and must outlive
 * the host.
 */
#include "MenuBarPopoverHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QUrl>

using namespace Dorvale;
using MenuBarPopoverUIKit::PopoverHostStatus;

MenuBarPopoverHost::MenuBarPopoverHost(QQmlEngine& engine, MenuBarPopoverModel& popover, QQmlComponent* content,
                                       std::function<bool()> trayAvailable, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_popover(popover)
    , m_content(content)
    , m_trayAvailable(trayAvailable ? std::move(trayAvailable) : std::function<bool()>([] {
        return QSystemTrayIcon::isSystemTrayAvailable();
    }))
{
}

MenuBarPopoverHost::~MenuBarPopoverHost()
{
    // The window is created without a parent, so the host must delete it. The guarded pointer is
    // null if the window is already gone, and deleting null does nothing.
    delete m_window.data();
}

PopoverHostStatus MenuBarPopoverHost::install()
{
    // Asked on every call, so install() can be repeated after a tray appears.
    const PopoverHostStatus status = MenuBarPopoverUIKit::popoverHostStatus(m_trayAvailable());
    if (status == PopoverHostStatus::noSystemTray) {
        m_status = QStringLiteral("noSystemTray");
        Q_EMIT statusChanged();
        Q_EMIT noSystemTray(QStringLiteral("The desktop has no system tray: the menu-bar popover is not shown."));
        return status;
    }
    // A repeated install() keeps the existing icon, which avoids a second one and a second click
    // connection.
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        m_tray->setToolTip(m_popover.title());
        connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                open();
            }
        });
        m_tray->show();
    }
    m_status = QStringLiteral("shown");
    Q_EMIT statusChanged();
    return status;
}

void MenuBarPopoverHost::open()
{
    if (!m_tray) {
        return;
    }
    if (!m_window) {
        QQmlComponent component(&m_engine,
                                QUrl(QStringLiteral("qrc:/MenuBarPopoverUIKit/qml/MenuBarPopoverWindow.qml")));
        QObject* root = component.createWithInitialProperties(
            {{QStringLiteral("popover"), QVariant::fromValue(&m_popover)},
             {QStringLiteral("content"), QVariant::fromValue(m_content.data())}});
        m_window = qobject_cast<QQuickWindow*>(root);
        // A failed build leaves the pointer null, so the next click tries again.
        if (!m_window) {
            qWarning("Dorvale: the popover did not build: %s", qPrintable(component.errorString()));
            delete root;
            return;
        }
    }
    // Beside the tray icon where the desktop says where it is, else at the pointer.
    const QRect icon = m_tray->geometry();
    // For an icon at (100, 0) sized 24 by 24 the window goes to (100, 23), since QRect's bottom
    // edge is top + height - 1.
    m_window->setPosition(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    m_window->show();
    m_window->requestActivate();
}
