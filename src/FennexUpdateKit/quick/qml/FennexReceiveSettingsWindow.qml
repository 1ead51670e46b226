import QtQuick
import QtQuick.Controls

// A settings window of its own for applications without one: only the update section,
// in the container's own form. Making it installs the launch hook, so the updater starts.
ApplicationWindow {
    id: window

    required property var updates

    objectName: "fennexReceiveSettingsWindow"
    title: updates.text("fennex.section_title", updates.language)
    width: 460
    height: 220

    FleetUpdateSettingsContainer {
        x: 16
        y: 16
        width: window.width - 32
        updates: window.updates
    }

    Component.onCompleted: updates.installLaunchHook()
}
