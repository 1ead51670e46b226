#pragma once

#include "LaunchAtLoginKit/LaunchAtLogin.h"

#include <functional>
#include <string>

namespace LaunchAtLoginKit {

/// The state behind a settings toggle for launch at login; a view binds to isOn() and
/// setOn() and repaints from the change handler. Confined to the GUI thread.
class LaunchAtLoginToggle final {
public:
    using ChangeHandler = std::function<void(bool isOn)>;

    /// The title is shown as given (it is not a localization key). isOn starts as the
    /// launcher's current state. The launcher must outlive the toggle.
    LaunchAtLoginToggle(std::string title, LaunchAtLogin& launcher);

    [[nodiscard]] const std::string& title() const { return m_title; }
    [[nodiscard]] bool isOn() const { return m_isOn; }

    /// The user flipped the toggle: asks the launcher and keeps the state it reads back.
    /// The change handler is always called, so a view that flipped ahead snaps back when
    /// the change did not take.
    void setOn(bool wanted);
    /// The view is shown (again): re-reads the real state, which may have changed
    /// elsewhere; the change handler is called when it did.
    void refresh();

    void setChangeHandler(ChangeHandler handler);

private:
    std::string m_title;
    LaunchAtLogin& m_launcher;
    bool m_isOn;
    ChangeHandler m_onChange;
};

}  // namespace LaunchAtLoginKit
