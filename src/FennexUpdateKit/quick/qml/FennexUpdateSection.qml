import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The update section of a settings form: its header, the orange caption when there is
// no update channel, the automatic-check switch and the check button.
ColumnLayout {
    id: section

    required property var updates
    property bool hasChannel: false

    objectName: "fennexUpdateSection"
    spacing: 8

    Label {
        objectName: "fennexSectionTitle"
        text: section.updates.text("fennex.section_title", section.updates.language)
        font.bold: true
    }
    Label {
        objectName: "fennexNoChannelCaption"
        visible: !section.hasChannel
        text: section.updates.text("fennex.no_channel_visible", section.updates.language)
        color: "orange"
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    FennexAutoUpdateToggle {
        updates: section.updates
    }
    CheckForUpdatesButton {
        updates: section.updates
    }

    Component.onCompleted: {
        updates.syncFromDefaults()
        updates.start()
        hasChannel = updates.hasChannel
    }
}
