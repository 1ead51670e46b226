import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import QtSupport

// The sheet's top band: hero banner, the product's name, summary, requirements and chips,
// and the actions its install state allows with the inquiry and close buttons.
RowLayout {
    id: header

    required property var sheet
    readonly property var view: sheet.view
    readonly property var product: view.state === "loaded" ? view.header : null
    // The status chip and the actions follow the product list while the sheet is open,
    // so an install made from the sheet shows here too; the rest stays as loaded.
    readonly property var current: product
        ? sheet.model.productDetailStatus(product.product.productId, sheet.model.catalogueRevision)
        : ({})
    readonly property var liveStatus: product === null ? null : (current.actions !== undefined ? current : product)

    function chipColor(name) {
        switch (name) {
        case "green": return "#2e9d3a"
        case "orange": return "#d9822b"
        default: return header.palette.placeholderText
        }
    }

    objectName: "detailHeader"
    spacing: 16
    Layout.margins: 16

    // Hero banner.
    Rectangle {
        objectName: "detailHeroBanner"
        Layout.preferredWidth: 200
        Layout.preferredHeight: 130
        Layout.alignment: Qt.AlignTop
        radius: 10
        color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
        border.width: 1
        clip: true

        Image {
            id: heroImage
            objectName: "detailHeroImage"
            readonly property bool shown: status === Image.Ready && implicitWidth > 0
            anchors.fill: parent
            anchors.margins: 1
            asynchronous: true
            // The provider keeps its own bounded cache.
            cache: false
            source: header.view.heroSource
            sourceSize: Qt.size(400, 400)
            fillMode: Image.PreserveAspectCrop
            visible: shown
        }
        BusyIndicator {
            objectName: "detailHeroProgress"
            anchors.centerIn: parent
            visible: !heroImage.shown && header.view.loading
            running: visible
        }
        SymbolImage {
            objectName: "detailHeroPlaceholder"
            anchors.centerIn: parent
            width: 36
            height: 36
            name: "photo"
            color: header.palette.placeholderText
            visible: !heroImage.shown && !header.view.loading && heroImage.status !== Image.Loading
        }
    }

    // Information column.
    ColumnLayout {
        spacing: 8
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true

        Label {
            objectName: "detailName"
            visible: header.product !== null
            text: header.product ? header.product.name : ""
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "detailSummary"
            visible: header.product !== null && header.product.summary !== ""
            text: header.product ? header.product.summary : ""
            textFormat: Text.PlainText
            color: header.palette.placeholderText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "detailRequirements"
            visible: header.product !== null && header.product.requirementsLine !== ""
            text: header.product ? header.product.requirementsLine : ""
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 11
            color: header.palette.placeholderText
            // Store text, with its hidden characters spelt out: it must not push the
            // actions out of the sheet.
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: header.product !== null
            spacing: 8

            Label {
                objectName: "detailStatusChip"
                text: header.liveStatus ? header.liveStatus.chipText : ""
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.bold: true
                color: header.chipColor(header.liveStatus ? header.liveStatus.chipColor : "")
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                background: Rectangle {
                    radius: height / 2
                    color: parent.color
                    opacity: 0.18
                }
            }
            Label {
                objectName: "detailTypeLabel"
                visible: header.product !== null && header.product.hasTypeLabel
                text: header.product ? header.product.typeLabel : ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: header.palette.placeholderText
            }
            Label {
                objectName: "detailGalleryCount"
                visible: header.product !== null && header.product.galleryCountText !== ""
                text: header.product ? header.product.galleryCountText : ""
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: header.palette.placeholderText
            }
        }
        RowLayout {
            visible: header.product === null && header.view.loading
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "detailLoadingLabel"
                text: header.sheet.tr("ProductDetailView.progressview")
                textFormat: Text.PlainText
            }
        }
        Label {
            objectName: "detailHeaderError"
            visible: header.product === null && !header.view.loading && header.view.errorText !== ""
            text: header.view.errorText
            textFormat: Text.PlainText
            color: "#d03030"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    // Action column.
    ColumnLayout {
        spacing: 8
        Layout.alignment: Qt.AlignTop | Qt.AlignRight

        RowLayout {
            objectName: "detailActions"
            visible: header.product !== null
            enabled: !header.sheet.model.isBusy
            Layout.alignment: Qt.AlignRight

            Repeater {
                model: header.liveStatus ? header.liveStatus.actions : []
                delegate: Button {
                    required property var modelData
                    objectName: "detailAction-" + modelData.id
                    text: modelData.title
                    // Open and install are the prominent ones; update keeps the plain style.
                    highlighted: modelData.id !== "update"
                    FocusMark {}
                    onClicked: {
                        const product = header.product.product
                        if (modelData.id === "open")
                            header.sheet.model.openSoftware(product)
                        else if (modelData.id === "update")
                            header.sheet.model.updateSoftware(product)
                        else
                            header.sheet.model.installSoftware(product)
                    }
                }
            }
            Label {
                objectName: "detailNoBundle"
                visible: header.liveStatus !== null && header.liveStatus.actions.length === 0
                text: header.sheet.tr("status.no_bundle")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: header.palette.placeholderText
            }
            Button {
                objectName: "detailInquiryButton"
                text: header.sheet.tr("detail.inquiry")
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: header.sheet.tr("detail.inquiry_help")
                onClicked: header.sheet.openInquiry()

                FocusMark {}
            }
        }
        Button {
            objectName: "detailCloseButton"
            text: header.sheet.tr("action.close")
            Layout.alignment: Qt.AlignRight
            onClicked: header.sheet.dismissed()

            FocusMark {}
        }
    }
}
