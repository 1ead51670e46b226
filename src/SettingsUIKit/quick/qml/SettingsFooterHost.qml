import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Offers `footer` to every StandardSettingsForm inside it, which shows it as its last
// section and reports back. When no form has shown it once the host has appeared, the
// host shows it itself, in a small form of its own under the content.
ColumnLayout {
    id: host

    property Component footer: null
    // Some form inside showed the footer (reports combine by logical or).
    property bool consumed: false
    // Set on the turn after the host appeared: the fallback is never drawn at first.
    property bool allowFallback: false
    readonly property bool isSettingsFooterHost: true
    readonly property bool showsFallback: allowFallback && !consumed && footer !== null
    default property alias content: contentColumn.data

    function reportConsumed() {
        host.consumed = true;
    }

    objectName: "settingsFooterHost"
    spacing: 14
    Component.onCompleted: Qt.callLater(() => host.allowFallback = true)

    ColumnLayout {
        id: contentColumn
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
    SettingsSection {
        objectName: "settingsFooterFallback"
        visible: host.showsFallback
        Layout.margins: 12

        Loader {
            active: host.showsFallback
            sourceComponent: host.footer
            Layout.fillWidth: true
        }
    }
}
