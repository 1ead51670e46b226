import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The hub window: the application menu, the refresh button and the busy/result footer.
// Every text comes from the model; passing model.language re-reads it on a change.
ApplicationWindow {
    id: window

    required property var model

    objectName: "hubWindow"
    width: 860
    height: 560
    minimumWidth: 720
    minimumHeight: 480
    title: "Dorvale"

    // Shown anew: load the model's state again.
    onVisibleChanged: if (visible) window.model.refresh()

    menuBar: MenuBar {
        Menu {
            objectName: "applicationMenu"
            title: window.model.text("menu.application", window.model.language)

            Action {
                objectName: "newWindowAction"
                text: window.model.text("menu.new_window", window.model.language)
                shortcut: "Ctrl+N"
                onTriggered: window.model.newWindow()
            }
            Action {
                objectName: "settingsAction"
                text: window.model.text("menu.settings", window.model.language)
                shortcut: "Ctrl+,"
                onTriggered: window.model.openSettings()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: window.model.text("menu.quit", window.model.language)
                shortcut: "Ctrl+Q"
                onTriggered: window.model.quit()
            }
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent

            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "refreshButton"
                text: window.model.text("menu.refresh", window.model.language)
                enabled: !window.model.isBusy
                Accessible.name: window.model.text("hub.refresh_a11y", window.model.language)
                onClicked: window.model.refresh()
            }
        }
    }

    footer: Pane {
        objectName: "statusFooter"
        visible: window.model.isBusy || window.model.lastActionLog !== ""
        padding: 8

        RowLayout {
            anchors.fill: parent

            BusyIndicator {
                objectName: "busyIndicator"
                visible: window.model.isBusy
                running: window.model.isBusy
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Label {
                objectName: "busyMessage"
                visible: window.model.isBusy
                text: window.model.busyMessage
                font.pixelSize: 12
            }
            TextEdit {
                objectName: "lastActionLog"
                visible: !window.model.isBusy
                text: window.model.lastActionLog
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 12
                color: window.palette.windowText
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                // At most two lines.
                Layout.maximumHeight: 2 * (font.pixelSize + 4)
                clip: true
            }
            Item { Layout.fillWidth: true }
        }
    }
}
