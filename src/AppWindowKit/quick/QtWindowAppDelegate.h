#pragma once

#include "AppWindowKit/SingleInstanceGuard.h"
#include "AppWindowKit/StandardWindowAppDelegate.h"

#include <QObject>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

namespace Dorvale {

/// The standard window delegate on the Qt shell: terminate quits the event loop,
/// activation raises every top-level window, the last-window rule is Qt's
/// quit-on-last-window-closed, and an enforced single instance listens for "activate".
/// The three properties play the part of a subclass's overrides. GUI thread only.
// Not final: QML instantiates a subclass of each registered type.
class QtWindowAppDelegate : public QObject, public AppWindowKit::StandardWindowAppDelegate {
    Q_OBJECT
    QML_ELEMENT
    /// "regular" or "accessory".
    Q_PROPERTY(QString activationPolicy READ activationPolicyText WRITE setActivationPolicyText NOTIFY changed)
    Q_PROPERTY(bool terminatesAfterLastWindowClosed READ terminatesAfterLastWindowClosed WRITE setTerminatesAfterLastWindowClosed NOTIFY changed)
    Q_PROPERTY(bool enforcesSingleInstance READ enforcesSingleInstance WRITE setEnforcesSingleInstance NOTIFY changed)

public:
    explicit QtWindowAppDelegate(QObject* parent = nullptr);
    /// With a bundle identifier of the caller's (tests); absent: the main bundle's.
    QtWindowAppDelegate(std::optional<std::string> bundleId, QObject* parent);
    ~QtWindowAppDelegate() override;

    [[nodiscard]] FleetDeskKit::ActivationPolicy activationPolicy() const override { return m_policy; }
    [[nodiscard]] bool terminatesAfterLastWindowClosed() const override { return m_terminates; }
    [[nodiscard]] bool enforcesSingleInstance() const override { return m_singleInstance; }

    [[nodiscard]] QString activationPolicyText() const;
    void setActivationPolicyText(const QString& policy);
    void setTerminatesAfterLastWindowClosed(bool terminates);
    void setEnforcesSingleInstance(bool enforces);

    /// Will-finish-launching: a duplicate asks the running instance forward and quits;
    /// the first instance starts listening. Answers false for a duplicate.
    Q_INVOKABLE bool willFinishLaunching();
    /// Did-finish-launching: the dock policy, then every window to the front; the
    /// last-window rule takes effect.
    Q_INVOKABLE void didFinishLaunching();
    [[nodiscard]] bool isListening() const { return m_listener && m_listener->isListening(); }

    /// The window at `defaultWidth` × `defaultHeight`, resizable down to its content's
    /// minimum (the content item's implicit size) and no further.
    Q_INVOKABLE static void applyStandardSizing(QQuickWindow* window, double defaultWidth, double defaultHeight);
    /// The window offers no command to open a further window: every command of the window
    /// at the new-item place (an Action declaring `sceneCommandPlace: "newItem"`) leaves
    /// its menu and is disabled, its shortcut with it. Answers how many were taken away.
    Q_INVOKABLE static int applySingleWindow(QQuickWindow* window);

Q_SIGNALS:
    void changed();
    /// The running instance was asked forward by a later launch.
    void activated();

protected:
    [[nodiscard]] std::optional<std::string> bundleIdentifier() const override;

private:
    [[nodiscard]] Shell qtShell();

    std::optional<std::optional<std::string>> m_bundleId;
    FleetDeskKit::ActivationPolicy m_policy = FleetDeskKit::ActivationPolicy::regular;
    bool m_terminates = true;
    bool m_singleInstance = false;
    bool m_terminated = false;
    std::unique_ptr<AppWindowKit::SingleInstanceGuard::Listener> m_listener;
};

}  // namespace Dorvale
