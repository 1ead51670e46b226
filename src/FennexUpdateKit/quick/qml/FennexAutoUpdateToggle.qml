import QtQuick
import QtQuick.Controls
import QtSupport

// The automatic-check switch: on and disabled without an update channel; flipping it
// sets the updater's flag (the initial value read on appearing is not written back).
// After each write it shows the stored flag again, so a write that failed is undone.
Switch {
    id: toggle

    required property var updates
    // Read when the switch appears.
    property bool hasChannel: false

    objectName: "fennexAutoUpdateToggle"
    text: updates.text("fennex.auto_check", updates.language)
    checked: true
    enabled: hasChannel
    readonly property string helpText: hasChannel ? "" : updates.text("fennex.no_channel_help", updates.language)
    ToolTip.text: helpText
    ToolTip.visible: hovered && helpText !== ""
    onToggled: updates.automaticallyChecks = checked

    Connections {
        target: toggle.updates
        function onAutomaticallyChecksChanged() {
            toggle.checked = toggle.updates.automaticallyChecks;
        }
    }

    Component.onCompleted: {
        updates.syncFromDefaults()
        updates.start()
        hasChannel = updates.hasChannel
        checked = updates.automaticallyChecks
    }

    FocusMark {}
}
