import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// The fleet section's pane: the developer's own apps from the monorepo, narrowed by a
// search and three filters, ticked for batch actions, each with its own actions. The
// search, the installed-only filter, the ticks and the delete and rollback targets are
// the window's; the version and source filters are the pane's own and start off on
// every visit. The model decides the rows, their chips and actions.
ColumnLayout {
    id: pane

    required property var model
    required property var hub

    property bool showVersionUpdatesOnly: false
    property bool showSourceStaleOnly: false

    readonly property var filter: ({
        search: pane.hub.fleetFilter,
        installedOnly: pane.hub.fleetShowInstalledOnly,
        versionUpdatesOnly: pane.showVersionUpdatesOnly,
        sourceStaleOnly: pane.showSourceStaleOnly
    })
    readonly property var paneState: pane.model.fleetPane(pane.filter, pane.model.fleetPaneRevision)
    readonly property var batch: pane.model.fleetBatch(pane.filter, pane.hub.selectedFleetIDs, pane.model.isBusy,
                                                       pane.model.fleetPaneRevision)

    function isSelected(id) {
        return pane.hub.selectedFleetIDs.indexOf(id) >= 0
    }
    function setSelected(id, on) {
        const ids = pane.hub.selectedFleetIDs.filter(each => each !== id)
        if (on)
            ids.push(id)
        pane.hub.selectedFleetIDs = ids
    }
    // Open, reinstall and install are the model's; rollback and delete ask the window.
    function act(action, app) {
        switch (action) {
        case "open": pane.model.openApp(app.id); break
        case "reinstall": pane.model.update(app.id); break
        case "rollback": pane.hub.rollbackTarget = app; break
        case "delete": pane.hub.confirmUninstallFleet = app; break
        case "install": pane.model.install(app.id); break
        }
    }

    objectName: "fleetPane"
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "fleetTitle"
            text: pane.model.text("section.fleet", pane.model.language)
            font.pixelSize: 22
            font.bold: true
        }
        HubChip {
            objectName: "fleetSourceChip"
            Layout.alignment: Qt.AlignVCenter
            text: "monorepo"
            tint: "blue"
            status: false
        }
        Item { Layout.fillWidth: true }
    }
    Label {
        objectName: "fleetBlurb"
        Layout.fillWidth: true
        text: pane.model.text("fleet.blurb", pane.model.language)
        wrapMode: Text.Wrap
        color: pane.palette.placeholderText
    }

    RowLayout {
        objectName: "fleetProgress"
        visible: pane.paneState.body === "loading"
        BusyIndicator {
            running: parent.visible
            implicitWidth: 24
            implicitHeight: 24
        }
        Label { text: pane.model.text("DorvaleHubFleetPane.progressview", pane.model.language) }
    }

    Label {
        objectName: "fleetSummary"
        visible: pane.paneState.body !== "loading"
        Layout.fillWidth: true
        text: pane.paneState.summaryLine || ""
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 11
        elide: Text.ElideRight
        color: pane.palette.placeholderText
    }
    TextEdit {
        objectName: "fleetRoot"
        visible: pane.paneState.body !== "loading"
        Layout.fillWidth: true
        Layout.minimumWidth: 20
        Layout.maximumHeight: 2 * (font.pixelSize + 4)
        text: pane.paneState.rootLine || ""
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        clip: true
        font.family: "monospace"
        font.pixelSize: 10
        color: pane.palette.placeholderText
        opacity: 0.8
    }
    Label {
        objectName: "fleetStaleCount"
        visible: pane.paneState.body !== "loading"
        text: pane.paneState.staleCount || ""
        font.pixelSize: 12
        color: pane.palette.placeholderText
    }

    HubNotice {
        objectName: "fleetEmpty"
        visible: pane.paneState.body === "empty"
        Layout.fillWidth: true
        Layout.topMargin: 24
        symbol: "folder.badge.questionmark"
        title: pane.model.text("fleet.empty_title", pane.model.language)
        description: pane.model.text("fleet.empty_description", pane.model.language)
    }

    // The toolbar: the search and filters stay usable while the model is busy.
    RowLayout {
        objectName: "fleetToolbarFilters"
        visible: pane.paneState.body === "list"
        Layout.fillWidth: true
        TextField {
            objectName: "fleetSearchField"
            Layout.fillWidth: true
            placeholderText: pane.model.text("common.search", pane.model.language)
            Accessible.name: placeholderText
            text: pane.hub.fleetFilter
            onTextEdited: pane.hub.fleetFilter = text
        }
        FilterCheckBox {
            objectName: "fleetFilterInstalled"
            text: pane.model.text("status.installed", pane.model.language)
            checked: pane.hub.fleetShowInstalledOnly
            onToggled: pane.hub.fleetShowInstalledOnly = checked
        }
        FilterCheckBox {
            objectName: "fleetFilterVersion"
            text: pane.model.text("fleet.filter_version", pane.model.language)
            checked: pane.showVersionUpdatesOnly
            onToggled: pane.showVersionUpdatesOnly = checked
        }
        FilterCheckBox {
            objectName: "fleetFilterSource"
            text: pane.model.text("fleet.filter_source", pane.model.language)
            checked: pane.showSourceStaleOnly
            onToggled: pane.showSourceStaleOnly = checked
        }
    }
    RowLayout {
        objectName: "fleetToolbarActions"
        visible: pane.paneState.body === "list"
        Button {
            objectName: "fleetInstallSelected"
            text: pane.model.text("fleet.install_selected", pane.model.language)
            enabled: pane.batch.enabled
            onClicked: pane.model.batchInstallFleet(pane.batch.ids)

            FocusMark {}
        }
        // No confirmation: only the row's delete goes through the window's dialog.
        Button {
            objectName: "fleetDeleteSelected"
            text: pane.model.text("fleet.delete_selected", pane.model.language)
            enabled: pane.batch.enabled
            palette.buttonText: "#d63b30"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: pane.model.batchUninstallFleet(pane.batch.ids)

            FocusMark {}
        }
        Button {
            objectName: "fleetOpenOrdwin"
            text: pane.model.text("fleet.open_ordwin", pane.model.language)
            enabled: !pane.model.isBusy
            onClicked: pane.model.handOffToBuildTool()

            FocusMark {}
        }
        Label {
            objectName: "fleetSelectedCount"
            text: pane.batch.countText
            font.pixelSize: 12
            color: pane.palette.placeholderText
        }
    }

    ListView {
        id: list
        objectName: "fleetList"
        visible: pane.paneState.body === "list"
        enabled: !pane.model.isBusy
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 60
        clip: true
        model: visible ? pane.paneState.rows : []
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row

            required property var modelData
            readonly property string appId: row.modelData.id

            objectName: "fleetRow-" + row.appId
            width: list.width
            implicitHeight: rowContent.implicitHeight + 8

            RowLayout {
                id: rowContent
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                anchors.rightMargin: 12
                spacing: 10

                FilterCheckBox {
                    objectName: "fleetSelect-" + row.appId
                    checked: pane.isSelected(row.appId)
                    onToggled: pane.setSelected(row.appId, checked)
                    Accessible.name: row.modelData.displayName
                }
                MonorepoAppIcon { appModel: pane.model; app: row.modelData }
                // Narrow beside four buttons: cut rather than run under them.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0
                    clip: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        spacing: 6
                        Label {
                            objectName: "fleetName-" + row.appId
                            Layout.minimumWidth: 0
                            Layout.preferredWidth: implicitWidth
                            text: row.modelData.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.bold: true
                        }
                        HubChip {
                            objectName: "fleetChip-" + row.appId
                            visible: row.modelData.chip !== undefined
                            text: row.modelData.chip ? row.modelData.chip.text : ""
                            tint: row.modelData.chip ? row.modelData.chip.tint : "secondary"
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: row.appId
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: "monospace"
                        font.pixelSize: 10
                        color: pane.palette.placeholderText
                    }
                    Label {
                        objectName: "fleetSummary-" + row.appId
                        visible: row.modelData.summary !== ""
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: row.modelData.summary
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: pane.palette.placeholderText
                    }
                }
                Repeater {
                    model: row.modelData.actions
                    delegate: Button {
                        required property var modelData
                        readonly property string accessibleLabel: modelData.label
                        objectName: "fleet-" + modelData.name + "-" + row.appId
                        // As wide as the title: up to four buttons share the row with the name.
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        text: modelData.title
                        highlighted: modelData.name === "install"
                        FocusMark {}
                        palette.buttonText: modelData.name === "delete" ? "#d63b30" : pane.palette.buttonText
                        DialogButtonBox.buttonRole: modelData.name === "delete" ? DialogButtonBox.DestructiveRole
                                                                                : DialogButtonBox.InvalidRole
                        Accessible.name: accessibleLabel
                        onClicked: pane.act(modelData.name, row.modelData)
                    }
                }
                Label {
                    objectName: "fleetCannotInstall-" + row.appId
                    visible: row.modelData.actions.length === 0
                    text: pane.model.text("status.cannot_install", pane.model.language)
                    font.pixelSize: 12
                    color: pane.palette.placeholderText
                }
            }
        }
    }

    Item {
        visible: pane.paneState.body !== "list"
        Layout.fillHeight: true
    }
}
