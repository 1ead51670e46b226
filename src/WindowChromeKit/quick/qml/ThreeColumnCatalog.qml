import QtQuick
import QtQuick.Controls
import WindowChromeKit

// The three-column split-view frame: sidebar, content and a trailing pane that is either
// an inspector shown while `inspectorPresented` (chrome "inspector") or a third column
// titled 상세/Detail (chrome "cascade", which never reads `inspectorPresented`).
SplitView {
    id: catalog

    property string file: ""
    property var loc: null
    property var metrics: ({})
    property string chrome: "inspector"
    property bool inspectorPresented: true
    property bool sidebarVisible: true
    property Component sidebar: null
    property Component content: null
    property Component trailing: null

    readonly property var columns: chromeState.columns

    orientation: Qt.Horizontal

    ColumnCatalogChrome {
        id: chromeState
        file: catalog.file
        chrome: catalog.chrome
        languageRaw: catalog.loc ? catalog.loc.language : ""
        metrics: catalog.metrics
    }

    Item {
        objectName: catalog.columns[0].identifier
        visible: catalog.sidebarVisible
        Accessible.name: catalog.columns[0].label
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
        Accessible.name: catalog.columns[1].label
        SplitView.minimumWidth: catalog.columns[1].minWidth
        SplitView.preferredWidth: catalog.columns[1].idealWidth
        SplitView.fillWidth: true

        Loader {
            anchors.fill: parent
            sourceComponent: catalog.content
        }
    }
    Item {
        objectName: catalog.columns[2].identifier
        visible: catalog.chrome === "cascade" || catalog.inspectorPresented
        Accessible.name: catalog.columns[2].label
        SplitView.minimumWidth: catalog.columns[2].minWidth
        SplitView.preferredWidth: catalog.columns[2].idealWidth
        SplitView.maximumWidth: catalog.columns[2].maxWidth

        Loader {
            anchors.fill: parent
            sourceComponent: catalog.trailing
        }
    }
}
