import QtQuick

// The keyboard focus mark that every control of the windows shares. The style shows
// the focus in the highlight colour that also fills a highlighted button, a selected chip
// and a selected tab, and not at all on a checked box, a thumbnail or a menu title, so a
// person could not tell where the keyboard is. This ring is in the window's text colour,
// which stands out from the window and is no highlight: it lies mostly outside the
// control, where no state of the control draws, with a line of the window's colour
// inside it that parts it from a filled face. A clipping list or row may cut off the
// outer part; the line on the control's own edge stays.
Rectangle {
    id: mark

    // The control it marks; a control's child by default.
    property Item control: parent
    // Room between the control's edge and the ring, for a control whose edge itself tells
    // its state (a selected chip's highlight border): the ring then leaves that edge drawn.
    property real clearance: 0
    // Controls know whether the focus came from the keyboard; other items only whether
    // they hold it.
    readonly property bool shown: control !== null
                                  && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    objectName: "focusMark"
    anchors.fill: control
    anchors.margins: -2 - clearance
    visible: shown
    z: 1000
    radius: 6
    color: "transparent"
    border.width: 3
    border.color: mark.palette.windowText

    Rectangle {
        anchors.fill: parent
        anchors.margins: mark.border.width
        radius: Math.max(0, mark.radius - mark.border.width)
        color: "transparent"
        border.width: 1
        border.color: mark.palette.window
    }
}
