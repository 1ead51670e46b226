import QtQuick
import QtQuick.Controls

// The popup window the tray host opens: the standard popover, closed when it loses focus.
Window {
    id: popup

    required property var popover
    property Component content: null

    objectName: "menuBarPopoverWindow"
    flags: Qt.Popup | Qt.FramelessWindowHint
    width: body.implicitWidth
    height: body.implicitHeight
    onActiveChanged: if (!active) popup.close()

    StandardMenuBarPopover {
        id: body
        popover: popup.popover
        content: popup.content
    }
}
