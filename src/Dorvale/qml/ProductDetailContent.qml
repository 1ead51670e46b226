import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import ClipboardActionUIKit
import SymbolKit

// The content under the tab picker: progress while the detail loads, the error panel when
// it failed, else the selected tab in a scroll view.
Item {
    id: content

    required property var sheet
    readonly property var view: sheet.view
    readonly property bool loaded: view.state === "loaded"

    objectName: "detailContent"

    BusyIndicator {
        objectName: "detailContentProgress"
        anchors.centerIn: parent
        visible: !content.loaded && content.view.loading
        running: visible
    }

    ColumnLayout {
        objectName: "detailErrorPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: !content.loaded && !content.view.loading && content.view.errorText !== ""
        spacing: 8

        SymbolImage {
            name: "exclamationmark.triangle"
            color: content.palette.placeholderText
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "detailErrorTitle"
            text: content.sheet.tr("ProductDetailView+Content.contentunavailableview")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 17
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "detailErrorDescription"
            text: content.view.errorText
            textFormat: Text.PlainText
            color: content.palette.placeholderText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    ScrollView {
        id: scroll
        objectName: "detailScroll"
        anchors.fill: parent
        visible: content.loaded
        contentWidth: availableWidth
        // As wide as its content: no invisible horizontal bar over the bottom edge.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentHeight: tabLoader.height + 32
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Loader {
            id: tabLoader
            objectName: "detailTabContent"
            x: 16
            y: 16
            width: scroll.availableWidth - 32
            active: content.loaded
            sourceComponent: {
                switch (content.sheet.tab) {
                case "gallery": return galleryTab
                case "install": return installTab
                case "usage": return usageTab
                case "permissions": return permissionsTab
                default: return overviewTab
                }
            }
        }
    }

    Component {
        id: overviewTab
        ColumnLayout {
            objectName: "detailOverview"
            spacing: 12
            Label {
                objectName: "detailDescriptionHeading"
                text: content.view.overview.heading
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 15
            }
            TextEdit {
                objectName: "detailDescription"
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: content.palette.text
                text: content.view.overview.text
                // A text item is no part of what assistive technology hears until named.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.readOnly: true
                Layout.fillWidth: true
            }
            Label {
                objectName: "detailGalleryHint"
                visible: text !== ""
                text: content.view.overview.galleryHint
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: content.palette.placeholderText
            }
            Label {
                objectName: "detailBundleSize"
                visible: text !== ""
                text: content.view.overview.bundleSize
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                color: content.palette.placeholderText
            }
        }
    }

    Component {
        id: galleryTab
        ProductGalleryTab {
            sheet: content.sheet
        }
    }

    Component {
        id: installTab
        ColumnLayout {
            objectName: "detailInstall"
            spacing: 14
            ProductMarkdownSection {
                objectName: "detailGuide"
                model: content.sheet.model
                value: content.view.install.guide
                Layout.fillWidth: true
            }
            Rectangle {
                visible: content.view.install.showsPrompt
                color: content.palette.mid
                Layout.fillWidth: true
                Layout.preferredHeight: 1
            }
            Label {
                objectName: "detailPromptHeading"
                visible: content.view.install.showsPrompt
                text: content.sheet.tr("detail.ai_prompt")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 15
            }
            ProductMarkdownText {
                objectName: "detailPrompt"
                visible: content.view.install.showsPrompt
                model: content.sheet.model
                rich: content.view.install.showsPrompt ? content.view.install.prompt.rich : ""
                Layout.fillWidth: true
            }
            CopyButton {
                objectName: "detailPromptCopy"
                visible: content.view.install.showsPrompt
                copyText: content.view.install.showsPrompt ? content.view.install.prompt.raw : ""
                label: content.sheet.tr("ProductDetailView+Content.label")
                iconOnly: false
                successDuration: 1.5
                loc: content.sheet.model.localization
            }
        }
    }

    Component {
        id: usageTab
        ColumnLayout {
            objectName: "detailUsage"
            spacing: 14
            ProductMarkdownSection {
                objectName: "detailUsageNotes"
                model: content.sheet.model
                value: content.view.usage.notes
                Layout.fillWidth: true
            }
            Rectangle {
                visible: content.view.usage.showsArchitecture
                color: content.palette.mid
                Layout.fillWidth: true
                Layout.preferredHeight: 1
            }
            ProductMarkdownSection {
                objectName: "detailArchitecture"
                visible: content.view.usage.showsArchitecture
                model: content.sheet.model
                value: content.view.usage.architecture
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: permissionsTab
        ColumnLayout {
            objectName: "detailPermissions"
            spacing: 10
            Label {
                text: content.sheet.tr("detail.runtime_env")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 15
            }
            Repeater {
                model: [
                    { id: "runtime", key: "ProductDetailView+Content.labeledcontent", value: content.view.permissions.runtime },
                    { id: "platforms", key: "ProductDetailView+Content.labeledcontent-2", value: content.view.permissions.platforms },
                    { id: "access", key: "ProductDetailView+Content.labeledcontent-3", value: content.view.permissions.accessSource },
                    { id: "bundle", key: "ProductDetailView+Content.labeledcontent-4", value: content.view.permissions.bundle }
                ]
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        text: content.sheet.tr(modelData.key)
                        textFormat: Text.PlainText
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "detailPermission-" + modelData.id
                        text: modelData.value
                        textFormat: Text.PlainText
                        color: content.palette.placeholderText
                    }
                }
            }
            Label {
                visible: content.view.permissions.assetLines.length > 0
                text: content.sheet.tr("detail.platform_guides")
                textFormat: Text.PlainText
                font.bold: true
                topPadding: 6
            }
            Repeater {
                model: content.view.permissions.assetLines
                delegate: Label {
                    required property var modelData
                    required property int index
                    objectName: "detailAssetLine-" + index
                    text: modelData
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
