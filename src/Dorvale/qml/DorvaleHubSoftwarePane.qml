import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SymbolKit
import QtSupport

// The apps section: header, install-folder note, the guest banner when not signed in,
// then the sync issue, the catalogue or the empty state. The filters live in the hub
// window (`hub`); only the grid/list choice is the pane's own and starts at grid each
// time the pane is shown.
//
// Each block has one scroll area holding all of it: the catalogue's product view (the
// pane's heading and banner become the top of its header), or for the other blocks one
// scrolling column.
Item {
    id: softwarePane

    required property var model
    required property var hub
    property string viewMode: "grid"

    readonly property var body: model.softwarePane
    readonly property bool showsCatalogue: body.block === "catalogue"

    objectName: "softwarePane"

    function reload() { softwarePane.model.refreshSoftwareLibrary() }
    function goToAccount() { softwarePane.hub.section = "account" }

    // On screen means drawn in a shown window; the pane is built before its window is
    // first shown.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    // Products already there: only their pictures are fetched; none: one list load. Once
    // each time the pane comes on screen: a pane made in a shown window is completed and
    // put on screen in either order, and each of the two would otherwise load.
    property bool loadedOnScreen: false
    function comeOnScreen() {
        if (!softwarePane.onScreen || softwarePane.loadedOnScreen)
            return
        softwarePane.loadedOnScreen = true
        if (softwarePane.body.block === "catalogue")
            softwarePane.model.loadHeroesForVisible()
        else
            softwarePane.model.refreshSoftwareLibrary()
    }
    Component.onCompleted: comeOnScreen()
    // Deferred, so that the window's own refresh, started as it is shown, is the older of
    // the two loads: a guest's failed load then stays on screen instead of being cleared
    // by the signed-out refresh.
    onOnScreenChanged: onScreen ? Qt.callLater(comeOnScreen) : loadedOnScreen = false

    // The heading and the banner, at the top of whichever block is shown.
    Component {
        id: paneIntro

        ColumnLayout {
            spacing: 12

            RowLayout {
                Label {
                    objectName: "softwareTitle"
                    text: softwarePane.model.text("section.apps", softwarePane.model.language)
                    font.pixelSize: 22
                    font.bold: true
                }
                HubChip {
                    objectName: "softwareSourceChip"
                    text: "Varn"
                    tint: "purple"
                    status: false
                }
                Item { Layout.fillWidth: true }
            }

            Label {
                objectName: "softwareBlurb"
                Layout.fillWidth: true
                text: softwarePane.body.blurb
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: softwarePane.palette.placeholderText
            }

            // Built only for a guest: a signed-in window never lays it out.
            Loader {
                Layout.fillWidth: true
                active: !softwarePane.body.signedIn
                visible: active
                sourceComponent: Component {
                    Rectangle {
                        objectName: "guestBanner"
                        implicitHeight: bannerRow.implicitHeight + 20
                        radius: 8
                        color: Qt.rgba(0.9, 0.49, 0.13, 0.1)

                        RowLayout {
                            id: bannerRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 12

                            SymbolImage {
                                objectName: "guestBannerSymbol"
                                name: "person.crop.circle.badge.exclamationmark"
                                color: "#e67e22"
                                Layout.preferredWidth: 22
                                Layout.preferredHeight: 22
                            }
                            // The texts take the room left and wrap, so the button stays in a narrow window.
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Label {
                                    objectName: "guestBannerTitle"
                                    Layout.fillWidth: true
                                    text: softwarePane.model.text("software.sign_in_required", softwarePane.model.language)
                                    font.bold: true
                                    wrapMode: Text.Wrap
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: softwarePane.model.text("software.sign_in_description", softwarePane.model.language)
                                    font.pixelSize: 11
                                    color: softwarePane.palette.placeholderText
                                    wrapMode: Text.Wrap
                                }
                            }
                            Button {
                                objectName: "guestBannerGoAccount"
                                text: softwarePane.model.text("software.go_account", softwarePane.model.language)
                                highlighted: true
                                FocusMark {}
                                onClicked: softwarePane.goToAccount()
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "catalogueLoader"
        anchors.fill: parent
        active: softwarePane.showsCatalogue
        visible: active
        sourceComponent: SoftwareCatalog {
            model: softwarePane.model
            hub: softwarePane.hub
            pane: softwarePane
            intro: paneIntro
        }
    }

    Flickable {
        objectName: "softwarePaneScroll"
        anchors.fill: parent
        visible: !softwarePane.showsCatalogue
        contentWidth: width
        contentHeight: paneColumn.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: paneColumn
            width: parent.width
            height: Math.max(softwarePane.height, implicitHeight)
            spacing: 12

            Loader {
                Layout.fillWidth: true
                active: !softwarePane.showsCatalogue
                sourceComponent: paneIntro
            }

            ColumnLayout {
                objectName: "syncIssue"
                visible: softwarePane.body.block === "syncIssue"
                Layout.fillWidth: true
                spacing: 12

                HubNotice {
                    objectName: "syncIssueNotice"
                    Layout.fillWidth: true
                    symbol: softwarePane.body.syncSymbol || ""
                    title: softwarePane.body.syncTitle || ""
                    description: softwarePane.body.syncDescription || ""
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Button {
                        objectName: "syncIssueReload"
                        text: softwarePane.model.text("software.reload", softwarePane.model.language)
                        highlighted: true
                        FocusMark {}
                        onClicked: softwarePane.reload()
                    }
                    Button {
                        objectName: "syncIssueGoAccount"
                        text: softwarePane.model.text("software.go_account", softwarePane.model.language)
                        onClicked: softwarePane.goToAccount()

                        FocusMark {}
                    }
                }
            }

            ColumnLayout {
                objectName: "softwareEmpty"
                visible: softwarePane.body.block === "empty"
                Layout.fillWidth: true
                spacing: 12

                HubNotice {
                    Layout.fillWidth: true
                    symbol: "square.grid.2x2"
                    title: softwarePane.model.text("software.empty_title", softwarePane.model.language)
                    description: softwarePane.model.text("DorvaleHubSoftwarePane.message", softwarePane.model.language)
                }
                Button {
                    objectName: "emptyReload"
                    Layout.alignment: Qt.AlignHCenter
                    text: softwarePane.model.text("software.reload", softwarePane.model.language)
                    highlighted: true
                    FocusMark {}
                    onClicked: softwarePane.reload()
                }
            }

            Item { Layout.fillHeight: true }
        }
    }
}
