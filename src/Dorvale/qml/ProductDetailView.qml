import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The product detail sheet's content: the product's id until the sheet itself is built.
ColumnLayout {
    id: detail

    required property var model
    required property var productId

    signal dismissed()

    objectName: "productDetail"

    Label {
        objectName: "productDetailId"
        text: "#" + detail.productId
        textFormat: Text.PlainText
        font.bold: true
    }
    Item { Layout.fillHeight: true }
    Button {
        objectName: "productDetailClose"
        Layout.alignment: Qt.AlignRight
        text: detail.model.text("action.cancel", detail.model.language)
        onClicked: detail.dismissed()
    }
}
