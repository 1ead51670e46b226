import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Puts the update section into a settings window: a settings form inside `content`
// shows `settingsFormFooter` as its footer and reports that through `footerConsumed`;
// otherwise, once the container has appeared, it adds a small form of its own.
Item {
    id: container

    required property var updates
    // The wrapped view; a settings form in it takes the footer from `settingsFormFooter`.
    property Component content: null
    property bool consumed: false
    property bool allowFallback: false
    readonly property Component settingsFormFooter: sectionComponent
    readonly property bool showsFallbackForm: allowFallback && !consumed

    objectName: "fleetUpdateSettingsContainer"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // For a form inside `content`: it showed the footer (or stopped showing it).
    function footerConsumed(value) { consumed = value }

    Component {
        id: sectionComponent
        FennexUpdateSection { updates: container.updates }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 8

        Loader {
            objectName: "fleetUpdateSettingsContent"
            sourceComponent: container.content
            Layout.fillWidth: true
        }
        Frame {
            objectName: "fleetUpdateFallbackForm"
            visible: container.showsFallbackForm
            Layout.fillWidth: true

            Loader {
                anchors.left: parent.left
                anchors.right: parent.right
                active: container.showsFallbackForm
                sourceComponent: sectionComponent
            }
        }
    }

    // Not in the first pass: a form below may still take the section as its footer.
    Component.onCompleted: Qt.callLater(function() { container.allowFallback = true })
}
