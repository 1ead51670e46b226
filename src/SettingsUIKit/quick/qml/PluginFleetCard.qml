import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// One plug-in's card: health dot, name, version and id; its actions as buttons (no row
// without actions); its fast state with keys ascending (no box when empty).
Rectangle {
    id: cardView

    required property var card
    required property var dashboard

    objectName: "card:" + card.pluginId
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.6)
    border.width: 1
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.15)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                objectName: "cardHealth:" + cardView.card.pluginId
                width: 8
                height: 8
                radius: 4
                color: cardView.card.isHealthy ? "green" : "red"
            }
            Label {
                objectName: "cardName:" + cardView.card.pluginId
                text: cardView.card.name
                textFormat: Text.PlainText
                font.bold: true
            }
            Label {
                text: cardView.card.versionText
                textFormat: Text.PlainText
                font.pixelSize: 11
                opacity: 0.7
            }
            Item { Layout.fillWidth: true }
            Label {
                text: cardView.card.pluginId
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                opacity: 0.7
            }
        }
        RowLayout {
            objectName: "cardActions:" + cardView.card.pluginId
            visible: cardView.card.actions.length > 0
            spacing: 4
            Layout.fillWidth: true

            Label {
                text: cardView.dashboard.text("명령:", cardView.dashboard.language)
                font.pixelSize: 11
                opacity: 0.7
                Layout.alignment: Qt.AlignTop
            }
            Flow {
                spacing: 4
                Layout.fillWidth: true

                Repeater {
                    model: cardView.card.actions
                    Button {
                        required property string modelData
                        objectName: "cardAction:" + cardView.card.pluginId + ":" + modelData
                        text: modelData
                        flat: true
                        font.family: "monospace"
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle { color: Qt.rgba(0.2, 0.4, 0.9, 0.1); radius: 4 }
                        onClicked: cardView.dashboard.executeAction(cardView.card.pluginId, modelData)

                        FocusMark {}
                    }
                }
            }
        }
        Rectangle {
            objectName: "cardFastState:" + cardView.card.pluginId
            visible: cardView.card.fastState.length > 0
            radius: 6
            color: Qt.rgba(0.5, 0.5, 0.5, 0.05)
            implicitHeight: stateColumn.implicitHeight + 16
            Layout.fillWidth: true

            Column {
                id: stateColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 2

                Label {
                    text: cardView.dashboard.text("StateMirror:", cardView.dashboard.language)
                    font.pixelSize: 11
                    opacity: 0.7
                }
                Repeater {
                    model: cardView.card.fastState
                    RowLayout {
                        required property var modelData
                        required property int index
                        width: stateColumn.width
                        Label {
                            objectName: "fastStateKey:" + cardView.card.pluginId + ":" + index
                            text: modelData.key
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            text: modelData.value
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                            opacity: 0.7
                        }
                    }
                }
            }
        }
    }
}
