import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The account section's pane: its title until the pane itself is built.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    objectName: "accountPane"
    spacing: 12

    Label {
        objectName: "accountTitle"
        text: pane.model.text("section.account", pane.model.language)
        font.pixelSize: 22
        font.bold: true
    }
    Label {
        text: pane.model.text("hub.pane_later", pane.model.language)
        color: pane.palette.placeholderText
    }
    Item { Layout.fillHeight: true }
}
