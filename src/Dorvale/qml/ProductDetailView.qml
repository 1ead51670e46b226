import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import QtSupport

// The product detail sheet: it opens one detail load in the model when it is built and
// shows the header, the gallery strip, the tab picker and the selected tab's content.
// What it shows comes worked out from the model (`view`); the sheet keeps only its own
// choices: the tab, the lightbox's item and the inquiry form's state.
ColumnLayout {
    id: sheet

    required property var model
    required property var productId

    signal dismissed()

    property int sheetNumber: 0
    property string tab: "overview"
    property var selectedGallery: null
    property bool showInquiry: false
    property string inquiryText: ""
    property string inquiryError: ""
    property bool inquiryBusy: false
    property int inquiryRequest: 0
    // The lightbox or the inquiry form lies over the sheet: Esc is theirs alone.
    readonly property bool covered: lightbox.opened || inquiryForm.opened

    // Redrawn when the load ends, a picture of this product arrives or the language
    // changes; other products' pictures count up only heroRevision, which is not read.
    readonly property var view: sheet.sheetNumber > 0
        ? sheet.model.productDetailSheet(sheet.sheetNumber, (sheet.model.language, sheet.model.productDetailRevision))
        : ({ state: "loading", loading: true, errorText: "", tabs: [], heroSource: "", showsStrip: false })
    readonly property bool loaded: view.state === "loaded"

    function tr(key) {
        return sheet.model.text(key, sheet.model.language)
    }
    function openInquiry() {
        sheet.inquiryText = ""
        sheet.inquiryError = ""
        sheet.showInquiry = true
    }
    function sendInquiry() {
        if (sheet.view.state !== "loaded")
            return
        sheet.inquiryBusy = true
        sheet.inquiryRequest = sheet.model.submitSupportInquiry(sheet.view.header.product, sheet.inquiryText, true, true)
    }

    objectName: "productDetail"
    spacing: 0
    implicitWidth: 640
    implicitHeight: 520

    Component.onCompleted: {
        sheet.model.attachProductImages(sheet)
        sheet.sheetNumber = sheet.model.openProductDetail(sheet.productId)
    }
    Component.onDestruction: sheet.model.closeProductDetail(sheet.sheetNumber)

    onSelectedGalleryChanged: selectedGallery !== null ? lightbox.open() : lightbox.close()
    onShowInquiryChanged: showInquiry ? inquiryForm.open() : inquiryForm.close()

    Connections {
        target: sheet.model
        function onSupportInquiryFinished(request, error) {
            if (request !== sheet.inquiryRequest || !sheet.inquiryBusy)
                return
            if (error === null || error === undefined) {
                sheet.showInquiry = false
                sheet.inquiryText = ""
                sheet.inquiryError = ""
            } else {
                sheet.inquiryError = String(error)
            }
            sheet.inquiryBusy = false
        }
    }

    ProductDetailHeader {
        sheet: sheet
        Layout.fillWidth: true
    }

    ProductGalleryStrip {
        objectName: "detailGalleryStrip"
        visible: sheet.view.showsStrip
        items: sheet.view.state === "loaded" ? sheet.view.gallery : []
        Layout.fillWidth: true
        onChosen: (item) => sheet.selectedGallery = item
    }
    Rectangle {
        objectName: "detailStripDivider"
        visible: sheet.view.showsStrip
        color: sheet.palette.mid
        Layout.fillWidth: true
        Layout.preferredHeight: 1
    }

    // The segmented tab picker.
    RowLayout {
        objectName: "detailTabs"
        spacing: 0
        Layout.alignment: Qt.AlignHCenter
        Layout.margins: 12

        Repeater {
            model: sheet.view.tabs
            delegate: Button {
                required property var modelData
                objectName: "detailTab-" + modelData.id
                text: modelData.title
                Accessible.name: modelData.accessibleName
                checkable: false
                highlighted: modelData.id === sheet.tab
                // Heard selected as drawn.
                Accessible.selectable: true
                Accessible.selected: highlighted
                onClicked: sheet.tab = modelData.id
                FocusMark {}
            }
        }
    }

    ProductDetailContent {
        sheet: sheet
        Layout.fillWidth: true
        Layout.fillHeight: true
    }

    ProductGalleryLightbox {
        id: lightbox
        sheet: sheet
        onClosed: sheet.selectedGallery = null
    }

    ProductInquiryForm {
        id: inquiryForm
        sheet: sheet
        onClosed: sheet.showInquiry = false
    }
}
