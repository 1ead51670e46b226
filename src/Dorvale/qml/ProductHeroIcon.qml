import QtQuick
import QtQuick.Controls

// A product's picture in a rounded square: the hero image once decoded (off the GUI
// thread, to this size), a progress indicator while it loads, else the dimmed generic
// application icon. The byte count is part of the image address, so a new image is
// decoded afresh.
Rectangle {
    id: icon

    // Store ids are 64-bit: a double holds every id the store issues (JSON numbers, exact
    // below 2^53), where an int would wrap at 2^31 and name another product's picture.
    property double productId: 0
    property int byteCount: 0
    property real side: 52
    property bool loading: false
    property string imageLabel: ""
    property string placeholderLabel: ""

    readonly property bool showsImage: picture.status === Image.Ready && picture.implicitWidth > 0
    readonly property string drawingIdentity: "hero-" + productId + "-" + byteCount

    objectName: "product-hero-" + productId
    width: side
    height: side
    radius: 10
    clip: true
    color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
    Accessible.role: Accessible.Graphic
    Accessible.name: showsImage ? imageLabel : placeholderLabel

    Image {
        id: picture
        objectName: "heroPicture"
        anchors.fill: parent
        visible: icon.showsImage
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        smooth: true
        sourceSize: Qt.size(icon.side, icon.side)
        source: icon.byteCount > 0 ? "image://hero/" + icon.productId + "/" + icon.byteCount : ""
    }
    // Built only while a picture loads.
    Loader {
        objectName: "heroProgress"
        anchors.centerIn: parent
        width: 20
        height: 20
        visible: !icon.showsImage && icon.loading
        active: visible
        sourceComponent: BusyIndicator { running: true }
    }
    // Not while a cached picture is being decoded, for the few milliseconds that takes:
    // the tile would flash the placeholder, and a grid of cached pictures would build
    // one per card for nothing.
    Loader {
        objectName: "heroPlaceholder"
        anchors.centerIn: parent
        visible: !icon.showsImage && !icon.loading && picture.status !== Image.Loading
        active: visible
        opacity: 0.55
        sourceComponent: GenericAppIcon {
            side: Math.max(0, Math.min(icon.side * 0.7, icon.side - 16))
        }
    }
}
