import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The standard popover: title, subtitle, the caller's content, the error line, then the
// refresh and settings buttons (with a divider, only when either is offered), a divider
// and quit. The rows and their order come from the popover model; texts are shown as
// written.
Pane {
    id: popoverView

    required property var popover
    // The caller's content.
    property Component content: null

    objectName: "standardMenuBarPopover"
    padding: 12
    width: popover.popoverWidth
    implicitWidth: popover.popoverWidth

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Repeater {
            model: popoverView.popover.rows

            Loader {
                required property string modelData
                required property int index
                objectName: "popoverRow:" + index + ":" + modelData
                Layout.fillWidth: true
                sourceComponent: {
                    switch (modelData) {
                    case "title": return titleRow
                    case "subtitle": return subtitleRow
                    case "content": return popoverView.content
                    case "errorMessage": return errorRow
                    case "divider": return dividerRow
                    case "refreshButton": return refreshRow
                    case "settingsButton": return settingsRow
                    case "quitButton": return quitRow
                    }
                    return null
                }
            }
        }
    }

    Component {
        id: titleRow
        Label {
            objectName: "popoverTitle"
            text: popoverView.popover.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 15
            elide: Text.ElideRight
        }
    }
    Component {
        id: subtitleRow
        Label {
            objectName: "popoverSubtitle"
            text: popoverView.popover.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 11
            opacity: 0.7
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Component {
        id: errorRow
        Label {
            objectName: "popoverError"
            text: popoverView.popover.errorMessage
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "orange"
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    Component {
        id: dividerRow
        Rectangle { objectName: "popoverDivider"; implicitHeight: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
    }
    Component {
        id: refreshRow
        Button {
            objectName: "popoverRefresh"
            text: popoverView.popover.refreshTitle
            onClicked: popoverView.popover.tapRefresh()

            FocusMark {}
        }
    }
    Component {
        id: settingsRow
        Button {
            objectName: "popoverSettings"
            text: popoverView.popover.settingsTitle
            onClicked: popoverView.popover.tapSettings()

            FocusMark {}
        }
    }
    Component {
        id: quitRow
        Button {
            objectName: "popoverQuit"
            text: popoverView.popover.quitTitle
            onClicked: popoverView.popover.tapQuit()

            FocusMark {}
        }
    }
}
