import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import WindowChromeKit
import QtSupport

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
    /// The question of confirmUninstallSoftware was answered no.
    signal softwareDeleteDeclined()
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

    // Shown anew: load the model's state again. The launch's first window is built while
    // that state is already being loaded: its first showing does not load it twice.
    property bool loadingBeforeShown: false
    onVisibleChanged: {
        if (!visible)
            return
        if (loadingBeforeShown)
            loadingBeforeShown = false
        else
            window.model.refresh()
        // The keyboard starts on the window's first control, ringed, as in a new window of
        // the desktop: a reader hears where it is and the first key acts there.
        windowKeyboard.handOverWhenActive()
    }

    // A pane asks for a confirmation or a sheet by setting the window's field; closing
    // it in any way clears the field.
    onConfirmUninstallSoftwareChanged: confirmUninstallSoftware !== null ? deleteAppDialog.open() : deleteAppDialog.close()
    onConfirmUninstallFleetChanged: confirmUninstallFleet !== null ? deleteFleetDialog.open() : deleteFleetDialog.close()
    onDetailProductIdChanged: {
        if (detailProductId === null) {
            detailSheet.close()
            detailWindow.close()
        } else {
            if (detailOpener === null)
                detailOpener = activeFocusItem
            // Chosen when it opens: a resize while it is open does not move it.
            detailInOwnWindow = !sheetFits
            detailInOwnWindow ? detailWindow.present() : detailSheet.open()
        }
    }

    // The detail sheet keeps its minimum size: inside the hub while the hub has room for
    // it with a margin all round, else in a window of its own.
    readonly property size sheetMinimum: Qt.size(640, 520)
    readonly property int sheetMargin: 12
    readonly property bool sheetFits: width >= sheetMinimum.width + 2 * sheetMargin
                                      && height >= sheetMinimum.height + 2 * sheetMargin
    property bool detailInOwnWindow: false

    // The control that opened the detail sheet: once the sheet has closed, in the hub or in
    // a window of its own, the keyboard goes back to it, ringed, as to the control that
    // opened a dialog. A press that does not take the keyboard (a tap on a card) names the
    // control it stands for; otherwise it is the control that held the keyboard. One since
    // gone or hidden leaves the keyboard where closing the sheet put it.
    property Item detailOpener: null
    function showDetail(productId, opener) {
        window.detailOpener = opener
        window.detailProductId = productId
    }
    function detailClosed() {
        const opener = window.detailOpener
        window.detailOpener = null
        if (opener !== null)
            windowKeyboard.handOverWhenActive(opener)
    }
    KeyboardKeeper {
        id: windowKeyboard
        // The whole window, its bars with it: the first control is the one the first Tab
        // reaches.
        area: window.contentItem
        window: window
    }
    onRollbackTargetChanged: rollbackTarget !== null ? rollbackSheet.open() : rollbackSheet.close()

    // Developer tools switched off: leave the developer sections.
    Connections {
        target: window.model
        function onShowDeveloperToolsChanged() {
            window.section = window.model.sectionAfterDeveloperToolsChange(window.section)
        }
    }

    // The sidebar's rows by section, for the arrow keys.
    property var sidebarEntries: ({})

    // Up and down in the sidebar select the section before or after the row that holds
    // the keyboard (which Tab may have moved off the selected one) and keep the keyboard
    // on it, as a sidebar list does.
    function moveSection(from, step) {
        const ids = []
        for (const group of window.model.hubSidebarGroups)
            for (const entry of group.sections)
                ids.push(entry.id)
        const at = ids.indexOf(from)
        const next = ids[Math.max(0, Math.min(ids.length - 1, at + step))]
        window.section = next
        const row = window.sidebarEntries[next]
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    // Whatever takes the keyboard focus is scrolled into view inside every scrolling area
    // that holds it, so a Tab never lands on a control the user cannot see.
    function revealFocus(item) {
        for (let at = item ? item.parent : null; at; at = at.parent) {
            if (at.contentY === undefined || at.contentHeight === undefined || at.flickableDirection === undefined)
                continue
            const top = item.mapToItem(at.contentItem, 0, 0).y
            const bottom = top + item.height
            const viewTop = at.contentY
            const viewBottom = at.contentY + at.height
            if (top < viewTop)
                at.contentY = Math.max(at.originY, top - 8)
            else if (bottom > viewBottom)
                at.contentY = Math.min(at.originY + Math.max(0, at.contentHeight - at.height), bottom - at.height + 8)
        }
    }
    onActiveFocusItemChanged: if (activeFocusItem) revealFocus(activeFocusItem)

    // The pane shown: a control of it that leaves the screen hands the keyboard to the
    // pane's first control drawn, so no key goes to a control nobody sees.
    property Item shownPane: null
    readonly property KeyboardKeeper keyboardKeeper: KeyboardKeeper {
        area: window.shownPane
        holder: window.activeFocusItem
    }

    menuBar: MenuBar {
        // Its entries take part in the Tab order; Space or Return opens the menu.
        delegate: MenuBarItem {
            id: menuTitle
            objectName: "menuBarItem-" + (menu ? menu.objectName : "")
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Accessible.name: menu ? menu.title : ""
            FocusMark {}

            // Every key press opens the menu and its closing gives the keyboard back here.
            // The bar alone takes a press after Escape for a close while the pointer rests
            // on the title, and its own Escape leaves the keyboard on no control.
            property int returnReason: -1
            Keys.onPressed: event => {
                if (!menuTitle.menu || menuTitle.menu.visible)
                    return
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    menuTitle.menu.open()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                }
            }
            Connections {
                target: menuTitle.menu
                function onAboutToShow() {
                    menuTitle.returnReason = menuTitle.activeFocus ? menuTitle.focusReason : -1
                }
                function onClosed() {
                    if (menuTitle.returnReason === Qt.MouseFocusReason)
                        menuTitle.forceActiveFocus(Qt.MouseFocusReason)
                    else if (menuTitle.returnReason !== -1)
                        menuTitle.forceActiveFocus(Qt.TabFocusReason)
                    menuTitle.returnReason = -1
                }
            }

            // Every click opens the menu, and the menu's own close policy closes it (Escape,
            // a press elsewhere). The bar opens and closes it by turns at clicks, and while
            // the pointer rests on the title it still counts a menu closed by Escape as
            // open: the next click then only closed it again.
            MouseArea {
                anchors.fill: parent
                onPressed: menuTitle.forceActiveFocus(Qt.MouseFocusReason)
                onClicked: if (menuTitle.menu) menuTitle.menu.open()
            }
        }

        Menu {
            objectName: "applicationMenu"
            title: window.model.text("menu.application", window.model.language)
            // Plain actions, never checked and without submenus: items without the style's
            // check and arrow pictures, which the launch would otherwise load as the menu
            // is built, and with them every image format the toolkit knows of.
            delegate: MenuItem {
                arrow: null
                indicator: null
            }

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
                id: quitAction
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
                Accessible.name: window.model.text("hub.refresh_a11y", window.model.language)
                // Kept usable while an action runs: a press then is answered on the strip.
                onClicked: window.model.pressRefresh()

                FocusMark {}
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
                                    // Reached by Tab; the arrows move within the list.
                                    focusPolicy: Qt.StrongFocus
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.PageTab
                                    Accessible.name: modelData.title
                                    Accessible.selected: highlighted
                                    Keys.onUpPressed: window.moveSection(modelData.id, -1)
                                    Keys.onDownPressed: window.moveSection(modelData.id, 1)
                                    Component.onCompleted: window.sidebarEntries[modelData.id] = entry
                                    onClicked: window.section = modelData.id

                                    // The style draws no focus mark on list rows.
                                    FocusMark {}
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
                onItemChanged: window.shownPane = item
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

                LineAnnouncer {
                    id: statusLine
                    objectName: "statusLine"
                    anchors.fill: parent
                    implicitWidth: statusRow.implicitWidth
                    implicitHeight: statusRow.implicitHeight
                    // Heard as the window's status line, named by the line it tells. Here
                    // rather than on the pane, which takes back its own role.
                    Accessible.role: Accessible.StatusBar
                    // The line shown from the start is told once the window is drawn.
                    Component.onCompleted: statusLine.lineShown(window.model.statusLine, window.model.isBusy)

                    // Each line shown, a busy line as passing; a line logged again reads
                    // as before and is told again all the same, as it is shown again.
                    Connections {
                        target: window.model
                        function onStatusLineChanged() {
                            statusLine.lineShown(window.model.statusLine, window.model.isBusy)
                        }
                        function onStatusLineRepeated() {
                            statusLine.lineShown(window.model.statusLine, false)
                        }
                    }

                    // The strip keeps the same children whether busy or not, each drawn
                    // or folded away to nothing: a turn between busy and a result is one
                    // name change of the strip, not a change of its children a reader must
                    // ask about.
                    RowLayout {
                        id: statusRow
                        anchors.fill: parent
                        spacing: 0

                        BusyIndicator {
                            objectName: "busyIndicator"
                            opacity: window.model.isBusy ? 1 : 0
                            running: window.model.isBusy
                            Layout.preferredWidth: window.model.isBusy ? 20 : 0
                            Layout.preferredHeight: window.model.isBusy ? 20 : 0
                            Layout.rightMargin: window.model.isBusy ? 5 : 0
                        }
                        Label {
                            id: busyText
                            objectName: "busyMessage"
                            opacity: window.model.isBusy ? 1 : 0
                            // What runs, or that a press was turned away meanwhile.
                            text: window.model.isBusy ? window.model.statusLine : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            Layout.preferredWidth: window.model.isBusy ? implicitWidth : 0
                            Layout.preferredHeight: window.model.isBusy ? implicitHeight : 0
                            // Named by its line without a name change of its own, as the
                            // log text below: the status bar around it tells the line.
                            onTextChanged: AccessibleEvents.nameQuietly(busyText, busyText.text)
                            Component.onCompleted: AccessibleEvents.nameQuietly(busyText, busyText.text)
                        }
                        // Two lines at most; a longer line scrolls in place, so none of it is
                        // lost, and it can still be selected and copied.
                        Flickable {
                            id: logArea
                            objectName: "lastActionLogArea"
                            readonly property bool scrolls: logText.lineCount > 2
                            opacity: window.model.isBusy ? 0 : 1
                            enabled: !window.model.isBusy
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            Layout.preferredHeight: window.model.isBusy
                                                    ? 0
                                                    : scrolls ? Math.ceil(logText.implicitHeight / logText.lineCount * 2)
                                                              : logText.implicitHeight
                            contentWidth: width
                            contentHeight: logText.implicitHeight
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            ScrollBar.vertical: ScrollBar {
                                id: logScrollBar
                                objectName: "lastActionLogScrollBar"
                                // Kept shown and see-through while the line fits, like the
                                // strip's other children: shown and hidden with each line, it
                                // would come and go as a child of the strip. By the line count,
                                // not the area's height, which folds away while busy. Left
                                // interactive: the bar's width, which the text's wrapping
                                // depends on, follows that.
                                policy: ScrollBar.AlwaysOn
                                opacity: logArea.scrolls ? 1 : 0
                            }

                            TextEdit {
                                id: logText
                                objectName: "lastActionLog"
                                // The bar's room is kept whether it shows or not: the text's
                                // wrapping decides whether it shows.
                                width: logArea.width - logScrollBar.width
                                text: window.model.lastActionLog
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                font.family: "monospace"
                                font.pixelSize: 12
                                color: window.palette.windowText
                                Accessible.role: Accessible.StaticText
                                Accessible.readOnly: true
                                // Named by its line without a name change of its own: the
                                // status bar around it tells each line shown once.
                                onTextChanged: AccessibleEvents.nameQuietly(logText, text)
                                Component.onCompleted: AccessibleEvents.nameQuietly(logText, text)
                            }
                        }
                    }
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
        // The keyboard moves into it, so Esc and Tab act on what lies on top.
        focus: true
        title: window.model.text("hub.delete_app", window.model.language)
        onClosed: window.confirmUninstallSoftware = null
        // Cancel or Escape.
        onRejected: window.softwareDeleteDeclined()
        // The keyboard starts on the safe answer each time, ringed, whichever was used last.
        onOpened: deleteAppCancel.forceActiveFocus(Qt.TabFocusReason)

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

                FocusMark {}
            }
            Button {
                id: deleteAppCancel
                objectName: "deleteAppCancel"
                text: window.model.text("action.cancel", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: window.confirmUninstallSoftware = null

                FocusMark {}
            }
        }
    }

    Dialog {
        id: deleteFleetDialog
        objectName: "deleteFleetDialog"
        anchors.centerIn: parent
        modal: true
        // The keyboard moves into it, so Esc and Tab act on what lies on top.
        focus: true
        title: window.model.text("hub.delete_fleet", window.model.language)
        onClosed: window.confirmUninstallFleet = null
        // The keyboard starts on the safe answer each time, ringed, whichever was used last.
        onOpened: deleteFleetCancel.forceActiveFocus(Qt.TabFocusReason)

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

                FocusMark {}
            }
            Button {
                id: deleteFleetCancel
                objectName: "deleteFleetCancel"
                text: window.model.text("action.cancel", window.model.language)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: window.confirmUninstallFleet = null

                FocusMark {}
            }
        }
    }

    // The product's name once the detail loader's sheet has loaded it, else the hub's title.
    function detailTitle(loader) {
        return loader.item && loader.item.loaded ? loader.item.view.header.name : window.title
    }

    Component {
        id: detailContent
        ProductDetailView {
            model: window.model
            productId: window.detailProductId
            onDismissed: window.detailProductId = null
        }
    }

    Dialog {
        id: detailSheet
        objectName: "productDetailSheet"
        // Centred on the whole window, menu bar and toolbar included: the room sheetFits counts.
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // The keyboard moves into it, so Esc and Tab act on what lies on top.
        focus: true
        padding: 0
        width: Math.min(window.width - 2 * window.sheetMargin, 760)
        height: Math.min(window.height - 2 * window.sheetMargin, 640)
        // Esc closes only what lies on top: the lightbox or the inquiry form first.
        closePolicy: detailLoader.item && detailLoader.item.covered
                     ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: {
            if (window.detailInOwnWindow)
                return
            window.detailProductId = null
            window.detailClosed()
        }
        // The keyboard starts on the sheet's first control, as in the sheet's own window:
        // a reader hears where it is and the first key acts there.
        onOpened: detailSheetFirstControl.handOverWhenActive()
        // Heard as the product it shows, as the window of its own is titled.
        PopupName.text: window.detailTitle(detailLoader)

        KeyboardKeeper {
            id: detailSheetFirstControl
            area: detailLoader
            window: window
        }
        Loader {
            id: detailLoader
            anchors.fill: parent
            active: window.detailProductId !== null && !window.detailInOwnWindow
            sourceComponent: detailContent
        }
    }

    // The sheet where the hub is too small for it: centred on the hub (kept on its
    // screen) and modal to it, so none of it lies outside the screen.
    Window {
        id: detailWindow
        objectName: "productDetailWindow"
        transientParent: window
        modality: Qt.WindowModal
        flags: Qt.Dialog
        // Named after the product it shows, so the window list tells it from the hub.
        title: window.detailTitle(detailWindowLoader)
        color: window.palette.window
        minimumWidth: window.sheetMinimum.width
        minimumHeight: window.sheetMinimum.height
        width: window.sheetMinimum.width
        height: window.sheetMinimum.height

        function present() {
            const screen = window.screen
            const left = screen ? screen.virtualX : -Infinity
            const top = screen ? screen.virtualY : -Infinity
            const right = screen ? screen.virtualX + screen.desktopAvailableWidth - width : Infinity
            const bottom = screen ? screen.virtualY + screen.desktopAvailableHeight - height : Infinity
            x = Math.max(left, Math.min(right, window.x + (window.width - width) / 2))
            y = Math.max(top, Math.min(bottom, window.y + (window.height - height) / 2))
            show()
            requestActivate()
        }
        onVisibleChanged: {
            if (visible) {
                // The keyboard starts on the sheet's first control, so a reader hears
                // where it is and the first key acts there.
                detailFirstControl.handOverWhenActive()
                return
            }
            // The keyboard goes back to the hub, as a window manager that does not
            // return focus to a transient's parent would otherwise leave it nowhere.
            window.requestActivate()
            if (!window.detailInOwnWindow)
                return
            window.detailProductId = null
            window.detailClosed()
        }

        Shortcut {
            sequence: "Escape"
            enabled: detailWindowLoader.item !== null && !detailWindowLoader.item.covered
            onActivated: window.detailProductId = null
        }
        // The hub's menu shortcut holds only while the hub has the keyboard.
        Shortcut {
            sequence: quitAction.shortcut
            onActivated: quitAction.trigger()
        }
        KeyboardKeeper {
            id: detailFirstControl
            area: detailWindow.contentItem
            window: detailWindow
        }
        Loader {
            id: detailWindowLoader
            anchors.fill: parent
            active: window.detailProductId !== null && window.detailInOwnWindow
            sourceComponent: detailContent
        }
    }

    Dialog {
        id: rollbackSheet
        objectName: "rollbackSheet"
        anchors.centerIn: parent
        modal: true
        // The keyboard moves into it, so Esc and Tab act on what lies on top.
        focus: true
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
