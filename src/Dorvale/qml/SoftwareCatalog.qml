import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import QtSupport

// The catalogue block of the apps pane: statistics, filter switches, runtime chips,
// search and layout choice, then the filtered products as a grid of cards or a list of
// rows. One call to the model filters, counts and decides each product's actions; the
// grid and the list build only the cells on screen.
//
// The products' view is the block's one scroll area: everything above the products (the
// pane's `intro`, then the filters and the search) is its header, so in a low window it
// scrolls away with the cards instead of leaving them a strip of their own. A search
// that finds nothing leaves the header where it is and shows its notice below it.
Item {
    id: catalogue

    required property var model
    required property var hub
    required property var pane
    /// What the pane shows above the catalogue (its title and banners), or null.
    property Component intro: null

    // The filtered rows stay in C++: the grid and the list see only the cells on screen,
    // and a pass changes only the rows that differ.
    readonly property var result: catalogueRows.summary

    SoftwareCatalogRows {
        id: catalogueRows
        objectName: "softwareRows"
        model: catalogue.model
        revision: catalogue.model.catalogueRevision
        filter: ({
            search: catalogue.hub.storeFilter,
            installableOnly: catalogue.hub.showInstallableOnly,
            consumerReadyOnly: catalogue.hub.showConsumerReadyOnly,
            installedOnly: catalogue.hub.showInstalledOnly,
            updateOnly: catalogue.hub.showUpdateOnly,
            runtime: catalogue.hub.runtimeFilter
        })
    }

    objectName: "softwareCatalog"

    // Details and delete only set the window's state; the rest are the model's actions.
    // The products stay usable while the model works: an action pressed then is turned
    // away by the model, which says so on the strip, so no press goes unanswered.
    function act(action, product) {
        if (action === "install" || action === "update" || action === "delete")
            catalogue.returnKeyboardAfter(product.productId, action)
        switch (action) {
        case "details": catalogue.hub.showDetail(product.productId, catalogue.detailControl(product.productId)); break
        case "delete": catalogue.hub.confirmUninstallSoftware = product; break
        case "open": catalogue.model.openSoftware(product); break
        case "update": catalogue.model.updateSoftware(product); break
        case "install": catalogue.model.installSoftware(product); break
        }
    }

    // An action changes the products under the control that started it: Install gives
    // way to progress and then to Open, a deleted product leaves. The keyboard then goes
    // to what took the control's place (the same action, else the product's first one,
    // else the product itself; the product gone, the one now in its place; none left,
    // the search), so the next key and Tab go on from there. Only a keyboard left on
    // nothing is moved: a person who went elsewhere meanwhile stays there.
    property var keyboardReturn: null

    function returnKeyboardAfter(productId, action) {
        catalogue.keyboardReturn = {
            productId: productId,
            action: action,
            index: catalogueRows.productIds.indexOf(productId),
            reason: catalogue.actingReason()
        }
    }

    // Where the keyboard lands it shows its ring, unless a pointer did the acting: keys,
    // a menu worked by keys and a dialog's default all count as the keyboard.
    function actingReason() {
        const holder = catalogue.Window.activeFocusItem
        return holder && holder.focusReason === Qt.MouseFocusReason ? Qt.MouseFocusReason : Qt.TabFocusReason
    }

    function holdsKeyboard(item) {
        for (let at = catalogue.Window.activeFocusItem; at; at = at.parent) {
            if (at === item)
                return true
        }
        return false
    }

    // Nothing a person chose: no item, a hidden one, the catalogue or what holds it (where
    // a removed control leaves the keyboard), or the acting product's own cell.
    function keyboardAdrift(cell) {
        const holder = catalogue.Window.activeFocusItem
        if (!holder || !holder.visible || (cell && catalogue.holdsKeyboard(cell)))
            return true
        for (let at = catalogue; at; at = at.parent) {
            if (at === holder)
                return true
        }
        const view = productsView.item
        return holder === productsView || holder === view || (view !== null && holder === view.contentItem)
    }

    function placeKeyboard() {
        const wanted = catalogue.keyboardReturn
        const view = productsView.item
        // While the model works the products are still changing; the place is chosen after.
        if (wanted === null || view === null || catalogue.model.isBusy)
            return
        const shown = catalogueRows.productIds
        const kept = shown.indexOf(wanted.productId)
        const at = kept >= 0 ? kept : Math.min(wanted.index, shown.length - 1)
        let cell = at >= 0 ? view.itemAtIndex(at) : null
        if (cell && (cell.product.area === "installing" || cell.product.area === "updating"))
            return
        if (catalogue.keyboardAdrift(kept >= 0 ? cell : null)) {
            if (at < 0) {
                view.headerItem.search.forceActiveFocus(wanted.reason)
            } else {
                view.positionViewAtIndex(at, ListView.Contain)
                cell = view.itemAtIndex(at)
                if (cell)
                    cell.takeKeyboard(kept >= 0 ? wanted.action : "", wanted.reason)
            }
        }
        catalogue.keyboardReturn = null
    }

    // The product's own control, where the keyboard comes back when its detail sheet
    // closes, whatever in its card or row opened the sheet: the card, or the row's Details.
    function detailControl(productId) {
        const view = productsView.item
        const cell = view !== null ? view.itemAtIndex(catalogueRows.productIds.indexOf(productId)) : null
        return cell ? cell.detailControl : null
    }

    // A cell the view sets aside for reuse, or keeps a while for a product no longer
    // shown (its index then -1), is only left undrawn; hidden, it leaves the Tab order
    // and is not heard. One that held the keyboard hands it to the view, so no key
    // reaches a product nobody sees; one whose product's sheet is open is no longer
    // where the keyboard comes back, as it may come back showing another product.
    function cellSetAside(cell) {
        if (catalogue.holdsKeyboard(cell)) {
            // The view itself takes it, not the cell it would give it back to: the
            // keyboard is then left on nothing, and placed anew where the cell was.
            for (let at = catalogue.Window.activeFocusItem; at && at !== cell.parent; at = at.parent)
                at.focus = false
            productsView.item.forceActiveFocus()
        }
        for (let at = catalogue.hub.detailOpener; at; at = at.parent) {
            if (at === cell)
                catalogue.hub.detailOpener = null
        }
        Qt.callLater(catalogue.placeKeyboard)
    }

    Connections {
        target: catalogueRows
        function onRowsInserted() { Qt.callLater(catalogue.placeKeyboard) }
        function onRowsRemoved() { Qt.callLater(catalogue.placeKeyboard) }
        function onDataChanged() { Qt.callLater(catalogue.placeKeyboard) }
        function onModelReset() { Qt.callLater(catalogue.placeKeyboard) }
    }
    Connections {
        target: catalogue.model
        function onIsBusyChanged() { Qt.callLater(catalogue.placeKeyboard) }
    }
    // Delete acts when its question is answered: the answer says how. A no changes no
    // product, and the question gives the keyboard back to the Delete that asked it: it
    // is placed anew once the question has closed.
    Connections {
        target: catalogue.hub
        function onConfirmUninstallSoftwareChanged() {
            const wanted = catalogue.keyboardReturn
            if (catalogue.hub.confirmUninstallSoftware === null && wanted !== null && wanted.action === "delete")
                catalogue.keyboardReturn = Object.assign({}, wanted, {reason: catalogue.actingReason()})
        }
        function onSoftwareDeleteDeclined() { Qt.callLater(catalogue.placeKeyboard) }
    }

    // The grid and the list each bring their own header, and with it their own layout
    // toggle: the keyboard goes on to the new header's toggle of the layout chosen, its
    // ring shown unless a pointer chose.
    property var viewModeFocus: null

    function chooseViewMode(mode, toggle) {
        if (catalogue.pane.viewMode === mode)
            return
        catalogue.viewModeFocus = {
            mode: mode,
            reason: toggle.activeFocus && toggle.focusReason !== Qt.MouseFocusReason ? Qt.TabFocusReason
                                                                                   : Qt.MouseFocusReason
        }
        catalogue.pane.viewMode = mode
        Qt.callLater(catalogue.focusViewModeToggle)
    }

    function focusViewModeToggle() {
        const wanted = catalogue.viewModeFocus
        const view = productsView.item
        if (wanted === null || view === null || view.headerItem === null)
            return
        catalogue.viewModeFocus = null
        view.headerItem.viewModeToggle(wanted.mode).forceActiveFocus(wanted.reason)
    }

    // Tab and assistive technology go through a view's cells in the order of its
    // children, where a cell set aside and reused keeps the place it had: once the cells
    // change, they are put back in the order they are drawn.
    function orderCells() {
        const view = productsView.item
        if (view === null)
            return
        const cells = []
        for (let at = 0; at < view.contentItem.children.length; ++at) {
            const child = view.contentItem.children[at]
            if (child.productCell === true && child.visible)
                cells.push(child)
        }
        cells.sort((one, other) => one.index - other.index)
        SiblingOrder.arrange(cells)
    }

    // The header lays its texts and rows out after the view has placed itself at its
    // start, and grows as it does; a view at its start stays there, so the pane's title
    // is never cut off above. A view a person has scrolled keeps its place.
    component HeldAtStart: Connections {
        property real previousOrigin: 0
        Component.onCompleted: previousOrigin = target.originY
        function onOriginYChanged() {
            const wasAtStart = target.contentY <= previousOrigin + 1
            previousOrigin = target.originY
            if (wasAtStart)
                target.positionViewAtBeginning()
        }
    }

    // One view at a time: the header lives in the view, and two views would make two.
    Loader {
        id: productsView
        anchors.fill: parent
        sourceComponent: catalogue.pane.viewMode === "list" ? listComponent : gridComponent
    }

    Component {
        id: catalogueHeader

        ColumnLayout {
            objectName: "catalogueHeader"
            readonly property alias search: searchField
            function viewModeToggle(mode) { return mode === "list" ? listModeButton : gridModeButton }
            width: catalogue.width
            spacing: 12

            // Sized by the header alone: a loaded layout of wrapping texts that also fed its
            // own width back to the header would lay itself out again and again.
            Loader {
                objectName: "catalogueIntro"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.preferredHeight: item ? item.implicitHeight : 0
                active: catalogue.intro !== null
                visible: active
                sourceComponent: catalogue.intro
            }

            Label {
                objectName: "softwareStats"
                Layout.fillWidth: true
                Layout.minimumWidth: 20
                text: catalogue.result.statistics
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: catalogue.palette.placeholderText
            }

            // Flows rather than layouts: a narrow window wraps the switches and chips onto more
            // rows, and a flow places children made anew when the pane comes back, which a row
            // layout under a loader left stacked on one spot.
            Flow {
                objectName: "softwareFilters"
                Layout.fillWidth: true
                spacing: 12
                FilterCheckBox {
                    objectName: "filterInstallableOnly"
                    text: catalogue.model.text("software.installable_only", catalogue.model.language)
                    checked: catalogue.hub.showInstallableOnly
                    onToggled: catalogue.hub.showInstallableOnly = checked
                    ToolTip.visible: hovered
                    ToolTip.text: catalogue.model.text("software.installable_help", catalogue.model.language)
                }
                FilterCheckBox {
                    objectName: "filterConsumerReadyOnly"
                    text: catalogue.model.text("software.consumer_ready", catalogue.model.language)
                    checked: catalogue.hub.showConsumerReadyOnly
                    onToggled: catalogue.hub.showConsumerReadyOnly = checked
                    ToolTip.visible: hovered
                    ToolTip.text: catalogue.model.text("software.consumer_help", catalogue.model.language)
                }
                FilterCheckBox {
                    objectName: "filterInstalledOnly"
                    text: catalogue.model.text("status.installed", catalogue.model.language)
                    // Read apart from the product state and the sidebar's section of that word.
                    Accessible.description: catalogue.model.text("software.filter_installed_a11y",
                                                                 catalogue.model.language)
                    checked: catalogue.hub.showInstalledOnly
                    onToggled: catalogue.hub.showInstalledOnly = checked
                }
                FilterCheckBox {
                    objectName: "filterUpdateOnly"
                    text: catalogue.model.text("action.update", catalogue.model.language)
                    // Read apart from the Update action and the sidebar's Updates section.
                    Accessible.description: catalogue.model.text("software.filter_update_a11y", catalogue.model.language)
                    checked: catalogue.hub.showUpdateOnly
                    onToggled: catalogue.hub.showUpdateOnly = checked
                }
            }

            Flow {
                objectName: "runtimeChips"
                Layout.fillWidth: true
                spacing: 8
                // By count: a press changes which chip is selected, not how many there
                // are, so the chips stay and the one pressed keeps the keyboard.
                Repeater {
                    model: catalogue.result.chips.length
                    Button {
                        required property int index
                        readonly property var modelData: catalogue.result.chips[index]
                        objectName: "runtimeChip-" + (modelData.kind === "" ? "all" : modelData.kind)
                        text: modelData.title
                        font.pixelSize: 11
                        highlighted: modelData.selected
                        flat: !modelData.selected
                        // Drawn selected, heard selected.
                        Accessible.selectable: true
                        Accessible.selected: modelData.selected
                        // Only the selected chip is drawn in the highlight: the style would
                        // also frame a focused plain chip in it, and the two would look alike
                        // under the ring, which leaves the selected chip's edge in sight.
                        palette.highlight: modelData.selected ? catalogue.palette.highlight : catalogue.palette.mid
                        FocusMark { clearance: 2 }
                        onClicked: catalogue.hub.runtimeFilter =
                                   catalogue.model.runtimeAfterPressing(catalogue.hub.runtimeFilter, modelData.kind)
                    }
                }
            }

            RowLayout {
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Accessible.name: catalogue.model.text("common.search", catalogue.model.language)
                    placeholderText: catalogue.model.text("common.search", catalogue.model.language)
                    text: catalogue.hub.storeFilter
                    onTextEdited: catalogue.hub.storeFilter = text
                }
                Row {
                    objectName: "viewModePicker"
                    width: 72
                    Button {
                        id: gridModeButton
                        objectName: "viewModeGrid"
                        width: 36
                        checkable: true
                        // One of the two is always on: pressing the one on leaves it on.
                        autoExclusive: true
                        checked: catalogue.pane.viewMode === "grid"
                        contentItem: Item {
                            implicitWidth: 16
                            implicitHeight: 16
                            SymbolImage {
                                objectName: "viewModeGridSymbol"
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                name: "square.grid.2x2"
                                color: gridModeButton.checked ? catalogue.palette.highlight : catalogue.palette.buttonText
                            }
                        }
                        onClicked: catalogue.chooseViewMode("grid", gridModeButton)
                        Accessible.name: catalogue.model.text("view_mode.grid", catalogue.model.language)

                        FocusMark {}
                    }
                    Button {
                        id: listModeButton
                        objectName: "viewModeList"
                        width: 36
                        checkable: true
                        autoExclusive: true
                        checked: catalogue.pane.viewMode === "list"
                        contentItem: Item {
                            implicitWidth: 16
                            implicitHeight: 16
                            SymbolImage {
                                objectName: "viewModeListSymbol"
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                name: "list.bullet"
                                color: listModeButton.checked ? catalogue.palette.highlight : catalogue.palette.buttonText
                            }
                        }
                        onClicked: catalogue.chooseViewMode("list", listModeButton)
                        Accessible.name: catalogue.model.text("view_mode.list", catalogue.model.language)

                        FocusMark {}
                    }
                }
            }

            // The gap between the header and the first products.
            Item { implicitHeight: 0 }
        }
    }

    // Nothing found: the notice comes after the header, as the products would, so the
    // header keeps its size and place while a search finds nothing. It takes at least
    // the view's height, so that the view keeps where it was scrolled to.
    Component {
        id: noResultsFooter

        Item {
            readonly property Item view: parent ? parent.parent : null
            width: catalogue.width
            height: catalogueRows.count === 0 ? Math.max(notice.implicitHeight + 48, view ? view.height : 0) : 0
            visible: catalogueRows.count === 0

            HubNotice {
                id: notice
                objectName: "softwareNoResults"
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.left: parent.left
                anchors.right: parent.right
                symbol: "tray"
                title: catalogue.result.emptyTitle
                description: catalogue.result.emptyDescription
            }
        }
    }

    Component {
        id: gridComponent

        GridView {
            id: grid
            objectName: "softwareGrid"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            header: catalogueHeader
            footer: noResultsFooter
            bottomMargin: 4
            // As many columns as fit at 160 to 220 points each, 16 apart.
            readonly property int columns: Math.max(1, Math.floor((width + 16) / (160 + 16)))
            cellWidth: Math.min(220 + 16, Math.floor(width / columns))
            cellHeight: 250
            // Only the cards on screen are built; scrolling reuses them.
            cacheBuffer: 0
            reuseItems: true
            model: catalogueRows
            ScrollBar.vertical: ScrollBar {}
            HeldAtStart { target: grid }
            onHeaderItemChanged: Qt.callLater(catalogue.focusViewModeToggle)
            // No current card: the view would hand the keyboard to it whenever products
            // come back, away from the search being typed in.
            currentIndex: -1
            // The arrow keys move between cards, the way they move in a grid of icons.
            function focusCard(index) {
                if (index < 0 || index >= count)
                    return
                positionViewAtIndex(index, GridView.Contain)
                const cell = itemAtIndex(index)
                if (cell)
                    cell.card.forceActiveFocus(Qt.TabFocusReason)
            }
            delegate: Item {
                id: gridCell
                required property var product
                required property int index
                readonly property bool productCell: true
                readonly property alias card: gridCard
                width: grid.cellWidth
                height: grid.cellHeight
                property bool pooled: false
                visible: !pooled && index >= 0
                onVisibleChanged: visible ? Qt.callLater(catalogue.orderCells) : catalogue.cellSetAside(gridCell)
                onIndexChanged: Qt.callLater(catalogue.orderCells)
                Component.onCompleted: Qt.callLater(catalogue.orderCells)
                GridView.onPooled: pooled = true
                GridView.onReused: pooled = false
                function takeKeyboard(action, reason) { gridCard.takeKeyboard(action, reason) }
                readonly property Item detailControl: gridCard
                ProductGridCard {
                    id: gridCard
                    Keys.onLeftPressed: grid.focusCard(gridCell.index - 1)
                    Keys.onRightPressed: grid.focusCard(gridCell.index + 1)
                    Keys.onUpPressed: grid.focusCard(gridCell.index - grid.columns)
                    Keys.onDownPressed: grid.focusCard(gridCell.index + grid.columns)
                    anchors.fill: parent
                    anchors.margins: 8
                    appModel: catalogue.model
                    hub: catalogue.hub
                    owner: catalogue
                    product: gridCell.product
                }
            }
        }
    }

    Component {
        id: listComponent

        ListView {
            id: list
            objectName: "softwareList"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            header: catalogueHeader
            footer: noResultsFooter
            reuseItems: true
            model: catalogueRows
            ScrollBar.vertical: ScrollBar {}
            HeldAtStart { target: list }
            onHeaderItemChanged: Qt.callLater(catalogue.focusViewModeToggle)
            // No current row: the view would hand the keyboard to it whenever products
            // come back, away from the search being typed in.
            currentIndex: -1
            // Up and down move between rows, as the arrows move between cards in the grid.
            function focusRow(index) {
                if (index < 0 || index >= count)
                    return
                positionViewAtIndex(index, ListView.Contain)
                const cell = itemAtIndex(index)
                if (cell)
                    cell.takeKeyboard("", Qt.TabFocusReason)
            }
            delegate: Item {
                id: listCell
                required property var product
                required property int index
                readonly property bool productCell: true
                width: list.width
                height: listRow.implicitHeight
                property bool pooled: false
                visible: !pooled && index >= 0
                onVisibleChanged: visible ? Qt.callLater(catalogue.orderCells) : catalogue.cellSetAside(listCell)
                onIndexChanged: Qt.callLater(catalogue.orderCells)
                Component.onCompleted: Qt.callLater(catalogue.orderCells)
                Keys.onUpPressed: list.focusRow(listCell.index - 1)
                Keys.onDownPressed: list.focusRow(listCell.index + 1)
                ListView.onPooled: pooled = true
                ListView.onReused: pooled = false
                function takeKeyboard(action, reason) { listRow.takeKeyboard(action, reason) }
                readonly property Item detailControl: listRow.detailsButton
                SoftwareListRow {
                    id: listRow
                    width: parent.width
                    appModel: catalogue.model
                    hub: catalogue.hub
                    owner: catalogue
                    product: listCell.product
                }
            }
        }
    }
}
