import QtQuick
import QtQuick.Controls

// The plain wrapper: the content centred in at least 200 by 150, with a margin.
Pane {
    id: wrapper

    property Component content: null

    objectName: "menuBarPopoverContent"
    implicitWidth: Math.max(200, loader.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(150, loader.implicitHeight) + topPadding + bottomPadding

    Loader {
        id: loader
        anchors.centerIn: parent
        sourceComponent: wrapper.content
    }
}
