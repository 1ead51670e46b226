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
    function act(action, product) {
        switch (action) {
        case "details": catalogue.hub.detailProductId = product.productId; break
        case "delete": catalogue.hub.confirmUninstallSoftware = product; break
        case "open": catalogue.model.openSoftware(product); break
        case "update": catalogue.model.updateSoftware(product); break
        case "install": catalogue.model.installSoftware(product); break
        }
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
                    checked: catalogue.hub.showInstalledOnly
                    onToggled: catalogue.hub.showInstalledOnly = checked
                }
                FilterCheckBox {
                    objectName: "filterUpdateOnly"
                    text: catalogue.model.text("action.update", catalogue.model.language)
                    checked: catalogue.hub.showUpdateOnly
                    onToggled: catalogue.hub.showUpdateOnly = checked
                }
            }

            Flow {
                objectName: "runtimeChips"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: catalogue.result.chips
                    Button {
                        required property var modelData
                        objectName: "runtimeChip-" + (modelData.kind === "" ? "all" : modelData.kind)
                        text: modelData.title
                        font.pixelSize: 11
                        highlighted: modelData.selected
                        flat: !modelData.selected
                        // Drawn selected, heard selected.
                        Accessible.selectable: true
                        Accessible.selected: modelData.selected
                        FocusMark {}
                        onClicked: catalogue.hub.runtimeFilter =
                                   catalogue.model.runtimeAfterPressing(catalogue.hub.runtimeFilter, modelData.kind)
                    }
                }
            }

            RowLayout {
                TextField {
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
                        onClicked: catalogue.pane.viewMode = "grid"
                        Accessible.name: catalogue.model.text("view_mode.grid", catalogue.model.language)
                    }
                    Button {
                        id: listModeButton
                        objectName: "viewModeList"
                        width: 36
                        checkable: true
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
                        onClicked: catalogue.pane.viewMode = "list"
                        Accessible.name: catalogue.model.text("view_mode.list", catalogue.model.language)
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
            // The arrow keys move between cards, the way they move in a grid of icons.
            function focusCard(index) {
                if (index < 0 || index >= count)
                    return
                currentIndex = index
                positionViewAtIndex(index, GridView.Contain)
                if (currentItem)
                    currentItem.card.forceActiveFocus(Qt.TabFocusReason)
            }
            delegate: Item {
                id: gridCell
                required property var product
                required property int index
                readonly property alias card: gridCard
                width: grid.cellWidth
                height: grid.cellHeight
                // While the model works, no product action starts; the header stays usable.
                enabled: !catalogue.model.isBusy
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
            delegate: Item {
                id: listCell
                required property var product
                width: list.width
                height: listRow.implicitHeight
                // While the model works, no product action starts; the header stays usable.
                enabled: !catalogue.model.isBusy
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
