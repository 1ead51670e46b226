import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import WindowChromeKit

// The hub window: a sidebar of sections with count badges and the selected section's
// pane with the busy/result footer under it. Every pane filter, selection and
// confirmation target is this window's own state, so a second window over the same
// model keeps its own, and they survive switching sections.
ApplicationWindow {
    id: window

    required property var model

    // The window's view state, in the panes' terms.
    property string section: "apps"
    property string storeFilter: ""
    property string fleetFilter: ""
    property var confirmUninstallSoftware: null
    property var confirmUninstallFleet: null
    property var detailProductId: null
    property bool showInstallableOnly: true
    property bool showConsumerReadyOnly: true
    property bool showInstalledOnly: false
    property bool showUpdateOnly: false
    property bool fleetShowInstalledOnly: false
    property string runtimeFilter: ""
    property var selectedFleetIDs: []
    property var rollbackTarget: null

    objectName: "hubWindow"
    width: 860
    height: 560
    minimumWidth: 720
    minimumHeight: 480
    title: "Dorvale"

    // Shown anew: load the model's state again.
    onVisibleChanged: if (visible) window.model.refresh()

    // A pane asks for a confirmation or a sheet by setting the window's field; closing
    // it in any way clears the field.
    onConfirmUninstallSoftwareChanged: confirmUninstallSoftware !== null ? deleteAppDialog.open() : deleteAppDialog.close()
    onConfirmUninstallFleetChanged: confirmUninstallFleet !== null ? deleteFleetDialog.open() : deleteFleetDialog.close()
    onDetailProductIdChanged: detailProductId !== null ? detailSheet.open() : detailSheet.close()
    onRollbackTargetChanged: rollbackTarget !== null ? rollbackSheet.open() : rollbackSheet.close()

    // Developer tools switched off: leave the developer sections.
    Connections {
        target: window.model
        function onShowDeveloperToolsChanged() {
            window.section = window.model.sectionAfterDeveloperToolsChange(window.section)
        }
    }

    menuBar: MenuBar {
        Menu {
            objectName: "applicationMenu"
            title: window.model.text("menu.application", window.model.language)

            Action {
                objectName: "newWindowAction"
                text: window.model.text("menu.new_window", window.model.language)
                shortcut: "Ctrl+N"
                onTriggered: window.model.newWindow()
            }
            Action {
                objectName: "settingsAction"
                text: window.model.text("menu.settings", window.model.language)
                shortcut: "Ctrl+,"
                onTriggered: window.model.openSettings()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: window.model.text("menu.quit", window.model.language)
                shortcut: "Ctrl+Q"
                onTriggered: window.model.quit()
            }
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent

            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "refreshButton"
                text: window.model.text("menu.refresh", window.model.language)
                enabled: !window.model.isBusy
                Accessible.name: window.model.text("hub.refresh_a11y", window.model.language)
                onClicked: window.model.refresh()
            }
        }
    }

    // The column chrome names the columns "Dorvale.sidebar" and "Dorvale.content" from
    // this file's identifier and gives them the catalog widths and pane titles.
    TwoColumnCatalog {
        objectName: "hubCatalog"
        anchors.fill: parent
        file: "Dorvale/DorvaleHubView.qml"
        loc: window.model
        sidebar: sidebarColumn
        detail: detailColumn
    }

    Component {
        id: sidebarColumn

        Pane {
            objectName: "hubSidebar"
            padding: 8

            Flickable {
                anchors.fill: parent
                contentHeight: groups.implicitHeight
                clip: true

                ColumnLayout {
                    id: groups
                    width: parent.width
                    spacing: 12

                    Repeater {
                        model: window.model.hubSidebarGroups
                        ColumnLayout {
                            id: group
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 2

                            Label {
                                objectName: "sidebarGroup-" + group.modelData.sections[0].id
                                text: group.modelData.title
                                font.pixelSize: 11
                                font.bold: true
                                color: window.palette.placeholderText
                                leftPadding: 8
                            }
                            Repeater {
                                model: group.modelData.sections
                                ItemDelegate {
                                    id: entry
                                    required property var modelData
                                    objectName: "sidebar-" + modelData.id
                                    Layout.fillWidth: true
                                    highlighted: window.section === modelData.id
                                    onClicked: window.section = modelData.id
                                    contentItem: RowLayout {
                                        spacing: 8
                                        SymbolImage {
                                            objectName: "sidebarIcon-" + entry.modelData.id
                                            name: entry.modelData.icon
                                            color: entry.highlighted ? window.palette.highlightedText : window.palette.windowText
                                            Layout.preferredWidth: 16
                                            Layout.preferredHeight: 16
                                        }
                                        Label {
                                            text: entry.modelData.title
                                            Layout.fillWidth: true
                                            elide: Text.ElideRight
                                        }
                                        Label {
                                            objectName: "badge-" + entry.modelData.id
                                            visible: text !== ""
                                            text: window.model.hubBadges[entry.modelData.id] || ""
                                            font.pixelSize: 10
                                            color: window.palette.placeholderText
                                            leftPadding: 6
                                            rightPadding: 6
                                            topPadding: 1
                                            bottomPadding: 1
                                            background: Rectangle {
                                                radius: height / 2
                                                color: Qt.rgba(window.palette.placeholderText.r, window.palette.placeholderText.g,
                                                              window.palette.placeholderText.b, 0.12)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: detailColumn

        Item {
            objectName: "hubDetail"

            Loader {
                id: detailPane
                objectName: "detailPane"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: footerBar.visible ? footerBar.top : parent.bottom
                anchors.margins: 20
                sourceComponent: {
                    switch (window.section) {
                    case "account": return accountPane
                    case "updates": return updatesPane
                    case "fleet": return fleetPane
                    case "validation": return validationPane
                    default: return softwarePane
                    }
                }
            }

            Pane {
                id: footerBar
                objectName: "statusFooter"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: window.model.isBusy || window.model.lastActionLog !== ""
                padding: 8

                RowLayout {
                    anchors.fill: parent

                    BusyIndicator {
                        objectName: "busyIndicator"
                        visible: window.model.isBusy
                        running: window.model.isBusy
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                    }
                    Label {
                        objectName: "busyMessage"
                        visible: window.model.isBusy
                        text: window.model.busyMessage
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                    }
                    TextEdit {
                        objectName: "lastActionLog"
                        visible: !window.model.isBusy
                        text: window.model.lastActionLog
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: window.palette.windowText
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        // At most two lines.
                        Layout.maximumHeight: 2 * (font.pixelSize + 4)
                        clip: true
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    Component {
        id: accountPane
        DorvaleHubAccountPane { model: window.model; hub: window }
    }
    Component {
        id: softwarePane
        DorvaleHubSoftwarePane { model: window.model; hub: window }
    }
    Component {
        id: updatesPane
        DorvaleHubUpdatesPane { model: window.model; hub: window }
    }
    Component {
        id: fleetPane
        DorvaleHubFleetPane { model: window.model; hub: window }
    }
    Component {
        id: validationPane
        DorvaleHubValidationPane { model: window.model; hub: window }
    }

    Dialog {
        id: deleteAppDialog
        objectName: "deleteAppDialog"
        anchors.centerIn: parent
        modal: true
        title: window.model.text("hub.delete_app", window.model.language)
        onClosed: window.confirmUninstallSoftware = null

        Label {
            objectName: "deleteAppMessage"
            text: window.confirmUninstallSoftware ? window.confirmUninstallSoftware.name : ""
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteAppConfirm"
                text: window.model.text("action.delete", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    const row = window.confirmUninstallSoftware
                    window.confirmUninstallSoftware = null
                    if (row)
                        window.model.uninstallSoftware(row)
                }
            }
            Button {
                objectName: "deleteAppCancel"
                text: window.model.text("action.cancel", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: window.confirmUninstallSoftware = null
            }
        }
    }

    Dialog {
        id: deleteFleetDialog
        objectName: "deleteFleetDialog"
        anchors.centerIn: parent
        modal: true
        title: window.model.text("hub.delete_fleet", window.model.language)
        onClosed: window.confirmUninstallFleet = null

        Label {
            objectName: "deleteFleetMessage"
            text: window.confirmUninstallFleet ? window.confirmUninstallFleet.displayName : ""
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteFleetConfirm"
                text: window.model.text("hub.trash", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    const app = window.confirmUninstallFleet
                    window.confirmUninstallFleet = null
                    if (app)
                        window.model.uninstall(app.id)
                }
            }
            Button {
                objectName: "deleteFleetCancel"
                text: window.model.text("action.cancel", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: window.confirmUninstallFleet = null
            }
        }
    }

    Dialog {
        id: detailSheet
        objectName: "productDetailSheet"
        anchors.centerIn: parent
        modal: true
        width: Math.max(640, Math.min(window.width - 40, 760))
        height: Math.max(520, Math.min(window.height - 40, 640))
        onClosed: window.detailProductId = null

        Loader {
            anchors.fill: parent
            active: window.detailProductId !== null
            sourceComponent: ProductDetailView {
                model: window.model
                productId: window.detailProductId
                onDismissed: detailSheet.close()
            }
        }
    }

    Dialog {
        id: rollbackSheet
        objectName: "rollbackSheet"
        anchors.centerIn: parent
        modal: true
        onClosed: window.rollbackTarget = null

        Loader {
            active: window.rollbackTarget !== null
            sourceComponent: DorvaleHubRollbackSheet {
                model: window.model
                hub: window
                app: window.rollbackTarget
            }
        }
    }
}
