import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// One product in the catalogue's list: icon, name with chips, summary, the id line,
// the details button, then progress, the installed product's buttons, install, or the
// no-bundle note, as the model's rules decide (`product`).
Item {
    id: row

    required property var appModel
    required property var hub
    required property var owner
    required property var product

    objectName: "row-" + product.productId
    implicitHeight: layout.implicitHeight + 12
    // The row's own control, which every way of opening its detail stands for.
    readonly property alias detailsButton: detailsButton

    // The keyboard to the button for `action`, else to the first of the product's own
    // buttons, what took its place, else to its details; no action: to its details.
    // Never to Delete: after a Delete that deleted nothing (Cancel, a refusal) a key
    // pressed next must not ask again, so the first harmless button takes it.
    function takeKeyboard(action, reason) {
        let target = null
        let first = null
        for (let index = 0; index < rowButtonRepeater.count; ++index) {
            const button = rowButtonRepeater.itemAt(index)
            if (button.DialogButtonBox.buttonRole === DialogButtonBox.DestructiveRole)
                continue
            if (first === null)
                first = button
            if (button.modelData === action)
                target = button
        }
        if (target === null)
            target = action !== "" && first !== null ? first : detailsButton
        target.forceActiveFocus(reason)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 12

        DorvaleHubProductIcon {
            appModel: row.appModel
            hub: row.hub
            product: row.product
        }

        // The information gives way to the actions: it may narrow to nothing, its texts
        // elide or wrap, and the buttons keep their full size.
        ColumnLayout {
            objectName: "rowInfo"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 4

            TapHandler {
                onTapped: row.owner.act("details", row.product)
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 6
                // As wide as its text while there is room, then elided; the chips follow it.
                // The layout snaps widths to whole pixels: rounded down, a name that fits
                // would lose its last letters, so its width is rounded up.
                Label {
                    objectName: "rowName"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: row.product.name
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                HubChip {
                    text: row.product.runtimeLabel
                    tint: "purple"
                }
                Repeater {
                    model: row.product.stateChips
                    HubChip {
                        required property var modelData
                        objectName: "stateChip"
                        text: modelData.text
                        tint: modelData.color
                    }
                }
                HubChip {
                    objectName: "devChip"
                    visible: row.product.devChip
                    text: row.appModel.text("software.dev_chip", row.appModel.language)
                    tint: "secondary"
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                objectName: "rowSummary"
                visible: row.product.summary !== ""
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: row.product.summary
                textFormat: Text.PlainText
                color: row.palette.placeholderText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "rowIdLine"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: row.product.idLine
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 10
                color: row.palette.placeholderText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // The buttons sit side by side while they take at most half the row; past that
        // they go in two columns, so a narrow window keeps every one of them in reach.
        GridLayout {
            id: actions
            objectName: "rowActions"
            readonly property real lineWidth: {
                let width = 0
                for (let index = 0; index < actions.children.length; ++index) {
                    const child = actions.children[index]
                    if (child.visible)
                        width += child.implicitWidth + actions.columnSpacing
                }
                return width
            }
            columns: lineWidth > row.width / 2 ? 2 : 8
            columnSpacing: 6
            rowSpacing: 6

            Button {
                id: detailsButton
                objectName: "row-details"
                text: row.owner.result.actionTitles["details"]
                Accessible.name: row.appModel.productActionLabel("details", row.product.name, row.appModel.language)
                onClicked: row.owner.act("details", row.product)

                FocusMark {}
            }

            RowLayout {
                objectName: "rowProgress"
                visible: row.product.area === "installing" || row.product.area === "updating"
                spacing: 6
                // Built only while shown: most rows never show it.
                Loader {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    active: parent.visible
                    sourceComponent: BusyIndicator { running: true }
                }
                Label {
                    text: row.appModel.text(row.product.area === "installing" ? "status.installing" : "status.updating",
                                            row.appModel.language)
                    font.pixelSize: 11
                }
            }

            Repeater {
                id: rowButtonRepeater
                model: row.product.rowButtons
                Button {
                    required property var modelData
                    objectName: "row-" + modelData
                    text: row.owner.result.actionTitles[modelData]
                    highlighted: modelData === "install"
                    FocusMark {}
                    Accessible.name: row.appModel.productActionLabel(modelData, row.product.name, row.appModel.language)
                    palette.buttonText: modelData === "delete" ? "#d63b30" : row.palette.buttonText
                    DialogButtonBox.buttonRole: modelData === "delete" ? DialogButtonBox.DestructiveRole
                                                                       : DialogButtonBox.InvalidRole
                    onClicked: row.owner.act(modelData, row.product)
                }
            }

            Label {
                objectName: "rowNoBundle"
                visible: row.product.area === "noBundle"
                text: row.appModel.text("status.no_bundle", row.appModel.language)
                font.pixelSize: 11
                color: row.palette.placeholderText
            }
        }
    }
}
