import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The updates section's pane: its title until the pane itself is built.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    objectName: "updatesPane"
    spacing: 12

    Label {
        objectName: "updatesTitle"
        text: pane.model.text("section.updates", pane.model.language)
        font.pixelSize: 22
        font.bold: true
    }
    Label {
        text: pane.model.text("hub.pane_later", pane.model.language)
        color: pane.palette.placeholderText
    }
    Item { Layout.fillHeight: true }
}
