import QtQuick
import QtQuick.Controls
import QtSupport

// A checkbox whose mark is drawn rather than a tinted image, whose textures the style
// does not release when a pane goes away.
CheckBox {
    id: box

    Accessible.name: box.text

    indicator: Rectangle {
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 3
        color: box.checked ? box.palette.highlight : box.palette.base
        border.width: 1
        border.color: box.checked ? box.palette.highlight : box.palette.mid

        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            color: box.palette.highlightedText
            font.pixelSize: 12
            font.bold: true
        }
    }
    // A checked box is drawn in the highlight colour: the focus needs the shared mark.
    FocusMark {}
}
