import QtQuick

// An application's icon, looked up and decoded off the GUI thread by the model's icon
// provider at the size shown; the generic application icon until (or unless) a
// picture arrives.
Item {
    id: icon

    required property var appModel
    property string iconSource: ""
    property real side: 40
    // The provider is attached before the first request, so the request finds it.
    property bool providerAttached: false

    readonly property bool showsImage: picture.status === Image.Ready && picture.implicitWidth > 0

    implicitWidth: side
    implicitHeight: side
    width: side
    height: side

    Component.onCompleted: {
        icon.appModel.attachAppIcons(icon)
        icon.providerAttached = true
    }

    Image {
        id: picture
        objectName: "appIconPicture"
        anchors.fill: parent
        visible: icon.showsImage
        asynchronous: true
        // Kept by the item only: the process-wide pixmap cache would outlive the windows.
        cache: false
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        sourceSize: Qt.size(icon.side, icon.side)
        source: icon.providerAttached ? icon.iconSource : ""
    }
    GenericAppIcon {
        objectName: "appIconGeneric"
        side: icon.side
        visible: !icon.showsImage
    }
}
