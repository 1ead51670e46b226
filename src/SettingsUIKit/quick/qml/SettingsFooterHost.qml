import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Offers `footer` to every StandardSettingsForm inside it, which shows it as its last
// section and reports back, and gives it back when it stops showing it (the form is
// removed, or no longer has a footer place). When no form shows it once the host has
// appeared, the host shows it itself, in a small form of its own under the content.
ColumnLayout {
    id: host

    property Component footer: null
    // The forms inside that show the footer now.
    property var footerHolders: []
    // Some form inside shows the footer (reports combine by logical or).
    readonly property bool consumed: footerHolders.length > 0
    // Set on the turn after the host appeared: the fallback is never drawn at first.
    property bool allowFallback: false
    readonly property bool isSettingsFooterHost: true
    readonly property bool showsFallback: allowFallback && !consumed && footer !== null
    default property alias content: contentColumn.data

    function takeFooter(form) {
        if (host.footerHolders.indexOf(form) < 0)
            host.footerHolders = host.footerHolders.concat([form]);
    }
    function giveFooterBack(form) {
        host.footerHolders = host.footerHolders.filter(holder => holder !== form);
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
