#pragma once

#include "FleetDeskKit/ActivationPolicy.h"

#include <functional>
#include <optional>
#include <string>

namespace AppWindowKit {

/// The standard application delegate of a windowed fleet application, apart from its
/// GUI adapter: at will-finish-launching an enforced single instance ends a duplicate
/// (after asking the running one forward); at did-finish-launching the dock-presence
/// policy decides the activation policy and the application comes to the front.
/// Subclasses override the three properties. Main thread only.
class StandardWindowAppDelegate {
public:
    /// What the delegate asks of the GUI shell.
    struct Shell {
        std::function<void()> terminate;                  ///< end the application (no sender)
        std::function<void()> activateIgnoringOtherApps;  ///< bring it to the front
    };

    explicit StandardWindowAppDelegate(Shell shell);
    virtual ~StandardWindowAppDelegate() = default;
    StandardWindowAppDelegate(const StandardWindowAppDelegate&) = delete;
    StandardWindowAppDelegate& operator=(const StandardWindowAppDelegate&) = delete;

    [[nodiscard]] virtual FleetDeskKit::ActivationPolicy activationPolicy() const { return FleetDeskKit::ActivationPolicy::regular; }
    [[nodiscard]] virtual bool terminatesAfterLastWindowClosed() const { return true; }
    [[nodiscard]] virtual bool enforcesSingleInstance() const { return false; }

    virtual void applicationWillFinishLaunching();
    /// Subclasses that override it call it first.
    virtual void applicationDidFinishLaunching();
    [[nodiscard]] bool applicationShouldTerminateAfterLastWindowClosed() const { return terminatesAfterLastWindowClosed(); }

protected:
    /// The bundle identifier the single-instance check uses (the main bundle's).
    [[nodiscard]] virtual std::optional<std::string> bundleIdentifier() const;

private:
    Shell m_shell;
};

/// The scene helpers' values: the default window size, resizable down to the content's
/// minimum; and whether the "new window" command is offered.
struct StandardWindowSizing {
    double defaultWidth = 0;
    double defaultHeight = 0;
    bool minimumFromContent = true;
    bool operator==(const StandardWindowSizing&) const = default;
};
[[nodiscard]] StandardWindowSizing standardWindowSizing(double defaultWidth, double defaultHeight);

}  // namespace AppWindowKit
