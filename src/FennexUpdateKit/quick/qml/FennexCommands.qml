import QtQuick
import QtQuick.Controls

// The application menu's command: the check for updates, Ctrl+U, enabled with a channel.
Action {
    id: command

    required property var updates
    property bool canCheck: false

    objectName: "fennexCheckCommand"
    text: updates.text("fennex.check_now", updates.language)
    shortcut: "Ctrl+U"
    enabled: canCheck
    onTriggered: updates.checkForUpdates()

    Component.onCompleted: {
        updates.syncFromDefaults()
        updates.start()
        canCheck = updates.hasChannel
    }
}
