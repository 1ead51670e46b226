import QtQuick

// The keyboard focus mark that every control of the windows shares. The style shows
// the focus with the very outline it gives a highlighted button, and not at all on a
// checked box, a selected chip or tab, a thumbnail or a menu title, so a person could
// not tell where the keyboard is. This ring looks like none of those states: the
// highlight colour with a line of the highlighted text's colour inside it, which shows
// on a plain face and on a highlight-filled one alike. Drawn inside the control, so a
// clipping list or row never cuts it off.
Rectangle {
    id: mark

    // The control it marks; a control's child by default.
    property Item control: parent
    // Controls know whether the focus came from the keyboard; other items only whether
    // they hold it.
    readonly property bool shown: control !== null
                                  && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    objectName: "focusMark"
    anchors.fill: control
    visible: shown
    z: 1000
    radius: 4
    color: "transparent"
    border.width: 2
    border.color: mark.palette.highlight

    Rectangle {
        anchors.fill: parent
        anchors.margins: mark.border.width
        radius: 2
        color: "transparent"
        border.width: 1
        border.color: mark.palette.highlightedText
    }
}
