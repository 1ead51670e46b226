import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The update dialog: the check or install under way, or its outcome; it names a found
// release and offers to install it only when the application can verify its signature.
ApplicationWindow {
    id: dialog

    required property var updates

    objectName: "fennexUpdateDialog"
    title: updates.text("fennex.dialog_title", updates.language)
    width: 440
    height: 200
    minimumWidth: 360
    minimumHeight: 160

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            BusyIndicator {
                objectName: "fennexDialogBusy"
                visible: dialog.updates.dialogBusy
                running: dialog.updates.dialogBusy
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "fennexDialogMessage"
                text: dialog.updates.dialogMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "fennexDialogDetail"
            visible: text !== ""
            text: dialog.updates.dialogDetail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            opacity: 0.7
            font.pixelSize: 11
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true

            Item { Layout.fillWidth: true }
            Button {
                objectName: "fennexDialogInstall"
                visible: dialog.updates.dialogOffersInstall
                text: dialog.updates.text("fennex.install", dialog.updates.language)
                onClicked: dialog.updates.installRelease()

                FocusMark {}
            }
            Button {
                objectName: "fennexDialogClose"
                text: dialog.updates.text("fennex.close", dialog.updates.language)
                onClicked: dialog.close()

                FocusMark {}
            }
        }
    }
}
