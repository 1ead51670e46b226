import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale

// The gallery tab: the hero picture (when it decodes) over a grid of the gallery items;
// a tile opens the lightbox. Pictures are decoded off the GUI thread to the size shown.
ColumnLayout {
    id: tab

    required property var sheet
    readonly property var view: sheet.view
    readonly property int columns: Math.max(1, Math.floor((width + 12) / (200 + 12)))
    readonly property real tileWidth: (width - (columns - 1) * 12) / columns

    objectName: "detailGallery"
    spacing: 12

    Label {
        text: tab.sheet.tr("detail.gallery")
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 15
    }
    Label {
        objectName: "detailNoImages"
        visible: tab.view.galleryNoImages
        text: tab.sheet.tr("detail.no_images")
        textFormat: Text.PlainText
        color: tab.palette.placeholderText
    }

    // Only a hero that decodes has a section.
    Label {
        objectName: "detailGalleryHeroHeading"
        visible: galleryHero.shown
        text: tab.sheet.tr("detail.hero_image")
        textFormat: Text.PlainText
        font.bold: true
    }
    Image {
        id: galleryHero
        objectName: "detailGalleryHero"
        readonly property bool shown: status === Image.Ready && implicitWidth > 0
        visible: shown
        asynchronous: true
        // The provider keeps its own bounded cache.
        cache: false
        source: tab.view.galleryHeroSource
        sourceSize: Qt.size(1200, 560)
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        Layout.fillWidth: true
        Layout.preferredHeight: shown ? Math.min(280, implicitHeight) : 0
    }

    Flow {
        objectName: "detailGalleryGrid"
        spacing: 12
        Layout.fillWidth: true

        Repeater {
            model: tab.view.galleryNoImages ? [] : tab.view.gallery
            delegate: AbstractButton {
                id: tile
                required property var modelData
                required property int index
                objectName: "detailGridItem-" + index
                width: tab.tileWidth
                Accessible.name: modelData.name
                Accessible.description: modelData.description
                onClicked: tab.sheet.selectedGallery = modelData

                contentItem: Column {
                    spacing: 4

                    Image {
                        id: picture
                        objectName: "detailGridImage-" + tile.index
                        readonly property bool shown: status === Image.Ready && implicitWidth > 0
                        visible: shown
                        width: tile.width
                        height: shown ? Math.min(140, implicitHeight * width / Math.max(1, implicitWidth)) : 0
                        asynchronous: true
                        // The provider keeps its own bounded cache.
                        cache: false
                        source: tile.modelData.source
                        sourceSize: Qt.size(480, 280)
                        fillMode: Image.PreserveAspectFit
                    }
                    Rectangle {
                        objectName: "detailGridPlaceholder-" + tile.index
                        visible: !picture.shown && picture.status !== Image.Loading
                        width: tile.width
                        height: 100
                        radius: 6
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.15)

                        Label {
                            anchors.centerIn: parent
                            text: tab.sheet.tr("detail.load_failed")
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                        }
                    }
                    Label {
                        objectName: "detailGridCaption-" + tile.index
                        visible: tile.modelData.gridCaption
                        width: tile.width
                        text: tile.modelData.caption
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: tab.palette.placeholderText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                    }
                }
            }
        }
    }
}
