import QtQuick

// The generic application icon: a rounded tile with a grid of four squares, drawn
// rather than loaded so that it never fails.
Rectangle {
    id: icon

    property real side: 36

    width: side
    height: side
    radius: side * 0.22
    color: Qt.rgba(0.55, 0.58, 0.64, 1)

    Grid {
        anchors.centerIn: parent
        columns: 2
        spacing: icon.side * 0.08
        Repeater {
            model: 4
            Rectangle {
                width: icon.side * 0.26
                height: icon.side * 0.26
                radius: icon.side * 0.05
                color: "white"
                opacity: 0.9
            }
        }
    }
}
