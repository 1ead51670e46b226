import QtQuick
import QtQuick.Controls
import QtSupport

// The check button: disabled without an update channel; its channel is read when it
// appears and again whenever the application becomes active (without starting the host).
Button {
    id: button

    required property var updates
    property bool canCheck: false

    objectName: "fennexCheckButton"
    text: updates.text("fennex.check_now", updates.language)
    enabled: canCheck
    readonly property string helpText:
        updates.text(canCheck ? "fennex.check_help" : "fennex.no_channel_help", updates.language)
    ToolTip.text: helpText
    ToolTip.visible: hovered
    onClicked: updates.checkForUpdates()

    Shortcut {
        objectName: "fennexCheckShortcut"
        sequence: "Ctrl+U"
        enabled: button.canCheck
        onActivated: button.updates.checkForUpdates()
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                button.canCheck = button.updates.hasChannel
        }
    }

    Component.onCompleted: {
        updates.syncFromDefaults()
        updates.start()
        canCheck = updates.hasChannel
    }

    FocusMark {}
}
