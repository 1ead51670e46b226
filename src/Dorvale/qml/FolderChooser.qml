import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import QtSupport

// A small folder chooser: the current folder, its sub-folders to step into, and the
// confirm button with the caller's prompt. `chosen` carries the folder on confirm.
Dialog {
    id: chooser

    property string folder: ""
    property string prompt: ""
    property string cancelText: ""

    signal chosen(string path)

    objectName: "folderChooser"
    modal: true
    width: Math.min(parent ? parent.width - 40 : 420, 480)
    height: Math.min(parent ? parent.height - 40 : 360, 420)
    anchors.centerIn: parent

    SettingsEnvironment {
        id: environment
    }

    ColumnLayout {
        anchors.fill: parent

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "folderChooserUp"
                text: ".."
                onClicked: chooser.folder = environment.parentFolder(chooser.folder)

                FocusMark {}
            }
            TextField {
                objectName: "folderChooserPath"
                text: chooser.folder
                font.family: "monospace"
                Layout.fillWidth: true
                onAccepted: chooser.folder = text
            }
        }
        ListView {
            objectName: "folderChooserList"
            clip: true
            model: environment.subfolders(chooser.folder)
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: ItemDelegate {
                required property string modelData
                width: ListView.view.width
                text: modelData
                onClicked: chooser.folder = chooser.folder.replace(/\/+$/, "") + "/" + modelData
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "folderChooserCancel"
                text: chooser.cancelText
                onClicked: chooser.reject()

                FocusMark {}
            }
            Button {
                objectName: "folderChooserConfirm"
                text: chooser.prompt
                highlighted: true
                FocusMark {}
                onClicked: {
                    chooser.chosen(chooser.folder);
                    chooser.accept();
                }
            }
        }
    }
}
