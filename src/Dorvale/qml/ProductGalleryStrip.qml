import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import QtSupport

// The thumbnail strip above the tab picker: one plain button per gallery item; a click
// asks for the lightbox. Thumbnails are decoded off the GUI thread at 320 pixels at most;
// an item without a picture shows the "photo" symbol.
ScrollView {
    id: strip

    property var items: []

    signal chosen(var item)

    implicitHeight: 160
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AlwaysOff
    contentHeight: availableHeight

    Row {
        spacing: 10
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 8

        Repeater {
            model: strip.items
            delegate: AbstractButton {
                id: thumb
                required property var modelData
                required property int index
                objectName: "detailStripItem-" + index
                hoverEnabled: true
                Accessible.name: modelData.name
                Accessible.description: modelData.description
                onClicked: strip.chosen(modelData)
                FocusMark {}

                contentItem: Column {
                    spacing: 4

                    Rectangle {
                        width: 200
                        height: 130
                        radius: 6
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                        border.width: 1
                        clip: true

                        Image {
                            id: picture
                            objectName: "detailStripImage-" + thumb.index
                            readonly property bool shown: status === Image.Ready && implicitWidth > 0
                            anchors.fill: parent
                            anchors.margins: 1
                            asynchronous: true
                            // The provider keeps its own bounded cache.
                            cache: false
                            source: thumb.modelData.source
                            sourceSize: Qt.size(320, 320)
                            fillMode: Image.PreserveAspectFit
                            visible: shown
                        }
                        SymbolImage {
                            objectName: "detailStripPlaceholder-" + thumb.index
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            name: "photo"
                            color: strip.palette.placeholderText
                            visible: !picture.shown && picture.status !== Image.Loading
                        }
                    }
                    Label {
                        objectName: "detailStripCaption-" + thumb.index
                        visible: thumb.modelData.stripCaption
                        width: 200
                        text: thumb.modelData.caption
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: strip.palette.placeholderText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
