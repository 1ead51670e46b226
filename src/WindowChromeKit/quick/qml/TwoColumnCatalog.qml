import QtQuick
import QtQuick.Controls
import WindowChromeKit

// The two-column split-view frame: a sidebar and a detail column, each carrying its
// surface id as objectName, its pane title (사이드바/Sidebar, 상세/Detail by the stored
// language) as accessible name, and the catalog's widths (the detail column at least
// 480 wide ideally, without a maximum). Everything inside the columns is the caller's.
SplitView {
    id: catalog

    // The calling view's source-file identifier, "Module/File".
    property string file: ""
    // The application's localization: its stored language choice titles the columns.
    property var loc: null
    // Column widths; missing entries keep the catalog preset.
    property var metrics: ({})
    // The column visibility; a caller may bind its own state here.
    property bool sidebarVisible: true
    property Component sidebar: null
    property Component detail: null

    readonly property var columns: chrome.columns

    orientation: Qt.Horizontal

    ColumnCatalogChrome {
        id: chrome
        file: catalog.file
        chrome: "two"
        languageRaw: catalog.loc ? catalog.loc.language : ""
        metrics: catalog.metrics
    }

    Item {
        objectName: catalog.columns[0].identifier
        visible: catalog.sidebarVisible
        Accessible.role: Accessible.Pane
        Accessible.name: catalog.columns[0].label
        // Qt has no accessible identifier: scripts find the column by its description.
        Accessible.description: catalog.columns[0].identifier
        SplitView.minimumWidth: catalog.columns[0].minWidth
        SplitView.preferredWidth: catalog.columns[0].idealWidth
        SplitView.maximumWidth: catalog.columns[0].maxWidth

        Loader {
            anchors.fill: parent
            sourceComponent: catalog.sidebar
        }
    }
    Item {
        objectName: catalog.columns[1].identifier
        Accessible.role: Accessible.Pane
        Accessible.name: catalog.columns[1].label
        Accessible.description: catalog.columns[1].identifier
        SplitView.minimumWidth: catalog.columns[1].minWidth
        SplitView.preferredWidth: catalog.columns[1].idealWidth
        SplitView.fillWidth: true

        Loader {
            anchors.fill: parent
            sourceComponent: catalog.detail
        }
    }
}
