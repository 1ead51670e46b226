import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SettingsUIKit

// The application's name, "v<version> (<build>)" (selectable) and, when asked for and
// present, its bundle identifier (selectable).
ColumnLayout {
    id: about

    // A bundle folder; empty: the running application's.
    property string bundlePath: ""
    property bool showBundleID: false
    // The version line's format as the application's table words it; empty: as built.
    property string versionFormat: ""

    objectName: "aboutSection"
    spacing: 4
    Layout.fillWidth: true

    AboutInfo {
        id: info
        bundlePath: about.bundlePath
        showBundleID: about.showBundleID
        versionFormat: about.versionFormat !== "" ? about.versionFormat : info.versionFormatKey()
    }

    RowLayout {
        Layout.fillWidth: true

        Label {
            objectName: "aboutAppName"
            text: info.appName
            textFormat: Text.PlainText
        }
        Item { Layout.fillWidth: true }
        TextEdit {
            objectName: "aboutVersion"
            text: info.versionLine
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            color: about.palette.placeholderText
        }
    }
    TextEdit {
        objectName: "aboutBundleID"
        visible: info.bundleIDLine !== ""
        text: info.bundleIDLine
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        font.pixelSize: 10
        color: Qt.rgba(about.palette.text.r, about.palette.text.g, about.palette.text.b, 0.45)
    }
}
