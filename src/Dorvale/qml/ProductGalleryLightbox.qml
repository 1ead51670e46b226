import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import QtSupport

// One gallery item large, over the detail sheet; its close button clears the sheet's
// choice. The picture is decoded off the GUI thread to fit 900 × 600.
Popup {
    id: lightbox

    required property var sheet
    readonly property var item: sheet.selectedGallery

    objectName: "detailLightbox"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The keyboard moves into it, so Esc and Tab act on what lies on top.
    focus: true
    padding: 20

    contentItem: ColumnLayout {
        spacing: 12
        implicitWidth: Math.max(480, Math.min(picture.shown ? picture.implicitWidth : 0, 900))
        implicitHeight: Math.max(360, topRow.implicitHeight + 12 + (picture.shown ? Math.min(picture.implicitHeight, 600) : 40))

        RowLayout {
            id: topRow
            Layout.fillWidth: true

            Label {
                objectName: "detailLightboxTitle"
                text: lightbox.item ? lightbox.item.title : ""
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 15
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Button {
                objectName: "detailLightboxClose"
                text: lightbox.sheet.tr("action.close")
                onClicked: lightbox.sheet.selectedGallery = null

                FocusMark {}
            }
        }
        Image {
            id: picture
            objectName: "detailLightboxImage"
            readonly property bool shown: status === Image.Ready && implicitWidth > 0
            visible: shown
            asynchronous: true
            // The provider keeps its own bounded cache.
            cache: false
            source: lightbox.item ? lightbox.item.source : ""
            sourceSize: Qt.size(900, 600)
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignCenter
            Layout.maximumWidth: 900
            Layout.maximumHeight: 600
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Label {
            objectName: "detailLightboxFailed"
            visible: lightbox.item !== null && !picture.shown && picture.status !== Image.Loading
            text: lightbox.sheet.tr("detail.image_load_failed")
            textFormat: Text.PlainText
            color: lightbox.palette.placeholderText
            Layout.alignment: Qt.AlignCenter
        }
    }
}
