#pragma once

#include "MenuBarPopoverUIKit/StandardMenuBarPopover.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Dorvale {

/// The Qt face of the standard menu-bar popover: its texts (the caller's, shown as
/// written), the rows it shows in order, and its buttons. GUI thread only.
class MenuBarPopoverModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage CONSTANT)
    Q_PROPERTY(double popoverWidth READ popoverWidth CONSTANT)
    Q_PROPERTY(QString refreshTitle READ refreshTitle CONSTANT)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)
    Q_PROPERTY(QString quitTitle READ quitTitle CONSTANT)
    /// "title", "subtitle", "content", "errorMessage", "divider", "refreshButton",
    /// "settingsButton", "quitButton", top to bottom.
    Q_PROPERTY(QStringList rows READ rows CONSTANT)

public:
    /// `terminate` ends the application when quit is tapped without onQuit; by default
    /// the application's ordinary quit.
    explicit MenuBarPopoverModel(MenuBarPopoverUIKit::StandardMenuBarPopover::Options options,
                                 std::function<void()> terminate = {}, QObject* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString errorMessage() const;
    [[nodiscard]] double popoverWidth() const { return m_popover.options().width; }
    [[nodiscard]] QString refreshTitle() const;
    [[nodiscard]] QString settingsTitle() const;
    [[nodiscard]] QString quitTitle() const;
    [[nodiscard]] QStringList rows() const;

    /// Starts the refresh on a later turn of the event loop and returns at once: each
    /// tap starts one more.
    Q_INVOKABLE void tapRefresh();
    Q_INVOKABLE void tapSettings();
    /// onQuit when given, else ends the application.
    Q_INVOKABLE void tapQuit();

private:
    MenuBarPopoverUIKit::StandardMenuBarPopover m_popover;
};

}  // namespace Dorvale
