import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One section of a grouped settings form: an optional header over a framed column.
ColumnLayout {
    id: section

    property string header: ""
    default property alias content: body.data

    spacing: 4
    Layout.fillWidth: true

    Label {
        objectName: section.objectName !== "" ? section.objectName + "Header" : ""
        visible: section.header !== ""
        text: section.header
        textFormat: Text.PlainText
        font.bold: true
        Layout.leftMargin: 4
    }
    Rectangle {
        color: Qt.rgba(section.palette.text.r, section.palette.text.g, section.palette.text.b, 0.04)
        border.color: Qt.rgba(section.palette.text.r, section.palette.text.g, section.palette.text.b, 0.12)
        radius: 6
        implicitHeight: body.implicitHeight + 20
        Layout.fillWidth: true

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
        }
    }
}
