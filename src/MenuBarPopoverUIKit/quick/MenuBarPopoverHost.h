#pragma once

#include "MenuBarPopoverModel.h"

#include "MenuBarPopoverUIKit/StandardMenuBarPopover.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace Dorvale {

/// Opens the standard popover from a system-tray icon. Where the desktop has no system
/// tray it says so and shows nothing. GUI thread only.
class MenuBarPopoverHost final : public QObject {
    Q_OBJECT
    /// "shown" once the tray icon is up, "noSystemTray" without a tray; empty before install().
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    /// `content` builds the caller's content inside the popover; `trayAvailable` answers
    /// whether the desktop has a system tray (by default Qt's own check).
    MenuBarPopoverHost(QQmlEngine& engine, MenuBarPopoverModel& popover, QQmlComponent* content,
                       std::function<bool()> trayAvailable = {}, QObject* parent = nullptr);
    ~MenuBarPopoverHost() override;

    /// Puts the icon into the tray, or reports that there is no tray.
    MenuBarPopoverUIKit::PopoverHostStatus install();
    [[nodiscard]] QString status() const { return m_status; }
    /// The open popover window, if any.
    [[nodiscard]] QQuickWindow* popoverWindow() const { return m_window.data(); }
    /// Opens the popover (from a tray click); does nothing without a tray icon.
    void open();

Q_SIGNALS:
    void statusChanged();
    /// Said once when the desktop has no system tray.
    void noSystemTray(const QString& message);

private:
    QQmlEngine& m_engine;
    MenuBarPopoverModel& m_popover;
    QPointer<QQmlComponent> m_content;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QPointer<QQuickWindow> m_window;
    QString m_status;
};

}  // namespace Dorvale
