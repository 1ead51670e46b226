import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The validation section's pane: the latest pre-ship report of the developer's fleet, one
// row per gate, and the buttons that validate again, install missing tools and open the
// maker's tools. All its state is the model's validationPane.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    readonly property var paneState: pane.model.validationPane

    // The gate symbols by name, drawn as characters of the default font.
    function glyph(symbol) {
        switch (symbol) {
        case "checkmark.circle.fill": return "✓"
        case "xmark.octagon.fill": return "✕"
        case "exclamationmark.triangle.fill": return "⚠"
        default: return "–"
        }
    }

    objectName: "validationPane"
    spacing: 12

    // Each visit without a report validates at once.
    Component.onCompleted: {
        if (pane.paneState.validatesOnAppearance) {
            pane.model.runPreShipValidation()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "validationTitle"
            text: pane.model.text("validation.title", pane.model.language)
            font.pixelSize: 22
            font.bold: true
        }
        HubChip {
            objectName: "validationDevChip"
            text: "dev"
            tint: "orange"
            status: false
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "validationRecheck"
            text: pane.model.text("validation.recheck", pane.model.language)
            enabled: pane.paneState.recheckEnabled
            onClicked: pane.model.runPreShipValidation()

            FocusMark {}
        }
    }
    Label {
        objectName: "validationBlurb"
        Layout.fillWidth: true
        text: pane.model.text("validation.blurb", pane.model.language)
        wrapMode: Text.Wrap
        color: pane.palette.placeholderText
    }

    RowLayout {
        objectName: "validationProgress"
        visible: pane.paneState.body === "running"
        BusyIndicator {
            running: parent.visible
            implicitWidth: 24
            implicitHeight: 24
        }
        Label { text: pane.model.text("DorvaleHubValidationPane.progressview", pane.model.language) }
    }

    Button {
        objectName: "validationRun"
        visible: pane.paneState.body === "runButton"
        highlighted: true
        FocusMark {}
        text: pane.model.text("validation.run", pane.model.language)
        onClicked: pane.model.runPreShipValidation()
    }

    ColumnLayout {
        objectName: "validationReport"
        visible: pane.paneState.body === "report"
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12

        GroupBox {
            Layout.fillWidth: true
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 6
                RowLayout {
                    Label { text: pane.model.text("DorvaleHubValidationPane.labeledcontent", pane.model.language) }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "validationVerdict"
                        text: pane.paneState.verdict || ""
                        color: pane.paneState.canShip ? "#2e9e4f" : "#d63b30"
                        font.weight: Font.DemiBold
                    }
                }
                Label {
                    objectName: "validationSummary"
                    text: pane.paneState.summaryLine || ""
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 11
                }
            }
        }

        Button {
            objectName: "validationInstallDeps"
            visible: pane.paneState.offersInstall === true
            highlighted: true
            FocusMark {}
            text: pane.model.text("validation.install_deps", pane.model.language)
            onClicked: pane.model.installValidationDependencies()
        }

        // A handful of gates: every row is built, so none waits for a scroll.
        ScrollView {
            objectName: "validationGates"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 60
            contentWidth: availableWidth
            // As wide as its content: no invisible horizontal bar over the bottom edge.
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            ColumnLayout {
                width: parent.width
                spacing: 0
                Repeater {
                    model: pane.paneState.gates || []
                    delegate: RowLayout {
                        id: gateRow

                        required property var modelData

                        objectName: "gate-" + gateRow.modelData.key
                        Layout.fillWidth: true
                        spacing: 10

                        ToolAppIcon {
                            appModel: pane.model
                            cli: gateRow.modelData.tool
                            side: 28
                            Layout.topMargin: 4
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            objectName: "gateIcon-" + gateRow.modelData.key
                            property string symbol: gateRow.modelData.icon
                            property string tint: gateRow.modelData.color
                            Layout.topMargin: 4
                            Layout.alignment: Qt.AlignTop
                            text: pane.glyph(symbol)
                            font.pixelSize: 16
                            color: {
                                switch (tint) {
                                case "green": return "#2e9e4f"
                                case "red": return "#d63b30"
                                case "orange": return "#e67e22"
                                default: return pane.palette.placeholderText
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            Layout.bottomMargin: 4
                            spacing: 2
                            Label {
                                objectName: "gateTitle-" + gateRow.modelData.key
                                text: gateRow.modelData.title
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            Label {
                                objectName: "gateSummary-" + gateRow.modelData.key
                                Layout.fillWidth: true
                                text: gateRow.modelData.summary
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: pane.palette.placeholderText
                            }
                        }
                        Button {
                            objectName: "gateOpen-" + gateRow.modelData.key
                            Layout.alignment: Qt.AlignTop
                            text: pane.model.text("action.open", pane.model.language)
                            onClicked: pane.model.openValidationTool(gateRow.modelData.tool)

                            FocusMark {}
                        }
                    }
                }
            }
        }

        RowLayout {
            Button {
                objectName: "validationOpenOrdwin"
                text: pane.model.text("validation.open_ordwin", pane.model.language)
                onClicked: pane.model.openValidationTool("ordwin")

                FocusMark {}
            }
            Button {
                objectName: "validationOpenProbitt"
                text: "Probitt"
                onClicked: pane.model.openValidationTool("probitt")

                FocusMark {}
            }
            Button {
                objectName: "validationOpenMendle"
                text: "Mendle"
                onClicked: pane.model.openValidationTool("mendle")

                FocusMark {}
            }
        }
    }

    Item {
        visible: pane.paneState.body !== "report"
        Layout.fillHeight: true
    }
}
