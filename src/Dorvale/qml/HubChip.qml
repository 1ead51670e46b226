import QtQuick
import QtQuick.Controls

// A small capsule label: the text in its tint over a pale capsule of the same tint.
// A status chip's capsule is a little stronger than a source chip's.
Rectangle {
    id: chip

    property string text: ""
    // "purple", "orange", "green", "red", "blue" or "secondary".
    property string tint: "secondary"
    property bool status: true

    readonly property color tintColor: {
        switch (chip.tint) {
        case "purple": return Qt.rgba(0.62, 0.31, 0.87, 0.9)
        case "orange": return "#e67e22"
        case "green": return "#2e9e4f"
        case "red": return "#d63b30"
        case "blue": return "#2f6fde"
        default: return chip.palette.placeholderText
        }
    }

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(tintColor.r, tintColor.g, tintColor.b, chip.status ? 0.18 : 0.15)

    Label {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.bold: true
        color: chip.tintColor
    }
}
