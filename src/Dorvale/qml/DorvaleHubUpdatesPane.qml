import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The updates section's pane: store products with a newer version and, in developer
// mode, the maker's applications whose feed offers a newer build and the four piles.
// What it shows is the model's updatesPane; the scans of the applications folder run in
// the model while the pane is on screen.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    readonly property var paneState: pane.model.updatesPane
    readonly property color dimmed: pane.palette.placeholderText

    objectName: "updatesPane"
    spacing: 12

    Component.onCompleted: pane.model.updatesPaneShown()
    Component.onDestruction: pane.model.updatesPaneHidden()

    // An Update takes its row away once it has run, and the rows are built anew: the
    // keyboard then goes to the Update of the row in its place (the next one), else to
    // the pane's first control, so the next key goes on from where the person was. Only
    // a keyboard left on nothing is moved; a ring shows it unless a pointer pressed.
    property var keyboardReturn: null

    function update(rows, index, key, action) {
        const holder = pane.Window.activeFocusItem
        pane.keyboardReturn = {
            rows: rows,
            index: index,
            key: key,
            reason: holder && holder.focusReason === Qt.MouseFocusReason ? Qt.MouseFocusReason : Qt.TabFocusReason
        }
        action()
    }

    function placeKeyboard() {
        const wanted = pane.keyboardReturn
        if (wanted === null || pane.model.isBusy)
            return
        const row = wanted.rows.itemAt(wanted.index)
        // Still the updated row: it may yet give way when the list catches up.
        const updatedRow = row !== null && row.key === wanted.key
        const holder = pane.Window.activeFocusItem
        if (holder && holder.visible && holder.activeFocusOnTab && !(updatedRow && holder === row.updateButton)) {
            pane.keyboardReturn = null
            return
        }
        if (row && row.updateButton.enabled) {
            row.updateButton.forceActiveFocus(wanted.reason)
            if (!updatedRow)
                pane.keyboardReturn = null
        } else {
            pane.keyboardReturn = null
            pane.hub.keyboardKeeper.handOver(wanted.reason)
        }
    }

    Connections {
        target: pane.model
        function onIsBusyChanged() { Qt.callLater(pane.placeKeyboard) }
        function onUpdatesPaneChanged() { Qt.callLater(pane.placeKeyboard) }
    }

    Label {
        objectName: "updatesTitle"
        text: pane.model.text("section.updates", pane.model.language)
        font.pixelSize: 22
        font.bold: true
    }
    Label {
        objectName: "updatesBlurb"
        Layout.fillWidth: true
        text: pane.model.text("updates.blurb", pane.model.language)
        wrapMode: Text.Wrap
        color: pane.dimmed
    }
    Label {
        objectName: "updatesStoreError"
        Layout.fillWidth: true
        visible: pane.paneState.storeError !== null && pane.paneState.storeError !== undefined
        text: visible ? pane.paneState.storeError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#d63b30"
    }

    Rectangle {
        objectName: pane.paneState.pilesIdentifier
        visible: pane.paneState.developerMode
        Layout.fillWidth: true
        implicitHeight: pileColumn.implicitHeight + 20
        radius: 8
        color: Qt.rgba(pane.dimmed.r, pane.dimmed.g, pane.dimmed.b, 0.08)

        ColumnLayout {
            id: pileColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8

            Repeater {
                model: pane.paneState.piles
                delegate: RowLayout {
                    id: pile

                    required property var modelData

                    objectName: pile.modelData.identifier
                    Layout.fillWidth: true

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "pileTitle"
                            property bool dimmedCount: pile.modelData.dimmed
                            text: pile.modelData.title + "  " + pile.modelData.countText
                            font.bold: true
                            color: dimmedCount ? pane.dimmed : pane.palette.windowText
                        }
                        Label {
                            objectName: "pileHelp"
                            Layout.fillWidth: true
                            text: pile.modelData.help
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: pane.dimmed
                        }
                    }
                    Button {
                        objectName: "pileButton"
                        Layout.alignment: Qt.AlignTop
                        visible: pile.modelData.button !== ""
                        text: pile.modelData.button
                        onClicked: pane.model.pressUpdatesPile(pile.modelData.index)

                        FocusMark {}
                    }
                }
            }
        }
    }

    Label {
        objectName: "updatesEmpty"
        visible: pane.paneState.showsEmpty
        text: pane.model.text("updates.empty", pane.model.language)
        color: pane.dimmed
    }

    RowLayout {
        objectName: "updatesHeader"
        visible: !pane.paneState.showsEmpty
        Layout.fillWidth: true
        Label {
            objectName: "updatesCount"
            text: pane.paneState.countLine
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "updatesUpdateAll"
            text: pane.model.text("updates.update_all", pane.model.language)
            Accessible.name: pane.model.text("updates.update_all_a11y", pane.model.language)
            onClicked: pane.model.updateAllSoftware()

            FocusMark {}
        }
    }

    ScrollView {
        objectName: "updatesList"
        visible: !pane.paneState.showsEmpty
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        // As wide as its content: no invisible horizontal bar over the bottom edge.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 6

            Repeater {
                id: hostRepeater
                model: pane.paneState.hostRows
                delegate: RowLayout {
                    id: hostRow

                    required property var modelData
                    required property int index
                    readonly property string key: hostRow.modelData.bundleID
                    readonly property alias updateButton: hostUpdate

                    objectName: "updates-host-" + hostRow.modelData.bundleID
                    Layout.fillWidth: true
                    Label {
                        objectName: "hostName"
                        text: hostRow.modelData.name
                        textFormat: Text.PlainText
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "hostBuilds"
                        text: hostRow.modelData.builds
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: pane.dimmed
                    }
                    Button {
                        id: hostUpdate
                        objectName: "hostUpdate"
                        text: pane.model.text("action.update", pane.model.language)
                        Accessible.name: pane.model.productActionLabel("update", hostRow.modelData.name, pane.model.language)
                        onClicked: pane.update(hostRepeater, hostRow.index, hostRow.key,
                                               () => pane.model.updateFennexHost(hostRow.modelData.finding))

                        FocusMark {}
                    }
                }
            }
            Repeater {
                id: storeRepeater
                model: pane.paneState.storeRows
                delegate: RowLayout {
                    id: storeRow

                    required property var modelData
                    required property int index
                    readonly property string key: String(storeRow.modelData.productId)
                    readonly property alias updateButton: storeUpdate

                    objectName: "updates-store-" + storeRow.modelData.productId
                    Layout.fillWidth: true
                    DorvaleHubProductIcon {
                        appModel: pane.model
                        hub: pane.hub
                        product: storeRow.modelData
                    }
                    Label {
                        objectName: "storeName"
                        text: storeRow.modelData.name
                        textFormat: Text.PlainText
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "storeDetails"
                        text: pane.model.text("action.details", pane.model.language)
                        // Heard by the product it acts on, as the catalogue's buttons are.
                        Accessible.name: pane.model.productActionLabel("details", storeRow.modelData.name, pane.model.language)
                        onClicked: pane.hub.detailProductId = storeRow.modelData.productId

                        FocusMark {}
                    }
                    Button {
                        id: storeUpdate
                        objectName: "storeUpdate"
                        text: pane.model.text("action.update", pane.model.language)
                        Accessible.name: pane.model.productActionLabel("update", storeRow.modelData.name, pane.model.language)
                        onClicked: pane.update(storeRepeater, storeRow.index, storeRow.key,
                                               () => pane.model.updateSoftware(storeRow.modelData))

                        FocusMark {}
                    }
                }
            }
        }
    }

    Item {
        visible: pane.paneState.showsEmpty
        Layout.fillHeight: true
    }
}
