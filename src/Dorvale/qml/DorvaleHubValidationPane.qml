import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The validation section's pane: its title until the pane itself is built.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    objectName: "validationPane"
    spacing: 12

    Label {
        objectName: "validationTitle"
        text: pane.model.text("section.validation", pane.model.language)
        font.pixelSize: 22
        font.bold: true
    }
    Label {
        text: pane.model.text("hub.pane_later", pane.model.language)
        color: pane.palette.placeholderText
    }
    Item { Layout.fillHeight: true }
}
