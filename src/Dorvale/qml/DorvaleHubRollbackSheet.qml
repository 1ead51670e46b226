import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The rollback sheet of one fleet app: the earlier copies found on disk, one row per copy
// (two copies of one version are two rows), each with a button that starts the model's
// rollback to that copy and closes the sheet at once; the outcome reaches the window's
// footer. The copies are looked up again off the GUI thread when the sheet opens.
Item {
    id: sheet

    required property var model
    required property var hub
    // The app as it was when the sheet opened; null for a moment while the sheet closes.
    required property var app
    readonly property string appId: sheet.app ? sheet.app.id : ""

    readonly property var sheetState: sheet.model.rollbackSheet(sheet.appId, sheet.app ? sheet.app.displayName : "",
                                                                sheet.model.fleetPaneRevision)
    readonly property var rows: sheet.sheetState.rows

    function close() {
        sheet.hub.rollbackTarget = null
    }

    objectName: "rollbackContent"
    implicitWidth: Math.max(480, column.implicitWidth + 32)
    implicitHeight: Math.max(280, column.implicitHeight + 32)

    Component.onCompleted: sheet.model.lookUpRollbackCandidates(sheet.appId)

    // Inset 16 points on every side, at least 480 by 280 in all.
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            id: titleLabel
            objectName: "rollbackTitle"
            text: sheet.sheetState.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
        }

        Label {
            objectName: "rollbackNoVersions"
            visible: sheet.rows.length === 0
            text: sheet.model.text("validation.no_versions", sheet.model.language)
            color: sheet.palette.placeholderText
        }

        ListView {
            id: candidates
            objectName: "rollbackList"
            visible: sheet.rows.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.minimumWidth: 420
            clip: true
            model: sheet.rows
            delegate: RowLayout {
                id: candidate

                required property var modelData
                required property int index
                readonly property string bundlePath: candidate.modelData.bundlePath

                objectName: "rollbackRow-" + candidate.index
                width: candidates.width
                height: 52

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Label {
                        objectName: "rollbackVersion-" + candidate.index
                        text: candidate.modelData.version
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "rollbackCaption-" + candidate.index
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: candidate.modelData.caption
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: 10
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        color: sheet.palette.placeholderText
                    }
                }
                Button {
                    objectName: "rollbackChoose-" + candidate.index
                    text: sheet.model.text("validation.this_version", sheet.model.language)
                    enabled: !sheet.model.isBusy
                    onClicked: {
                        sheet.model.rollbackFleet(sheet.appId, candidate.modelData)
                        sheet.close()
                    }

                    FocusMark {}
                }
            }
        }

        Item {
            visible: sheet.rows.length === 0
            Layout.fillHeight: true
        }

        Button {
            id: closeButton
            objectName: "rollbackClose"
            text: sheet.model.text("action.close", sheet.model.language)
            onClicked: sheet.close()

            FocusMark {}
        }
    }
}
