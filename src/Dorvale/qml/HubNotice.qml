import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit

// The empty-content notice: a symbol, a title and a description, centred. No symbol
// name, no symbol.
ColumnLayout {
    id: notice

    property string symbol: ""
    property string title: ""
    property string description: ""

    spacing: 6

    SymbolImage {
        objectName: "noticeSymbol"
        visible: notice.symbol !== ""
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        Layout.bottomMargin: 4
        name: notice.symbol
        color: notice.palette.placeholderText
    }
    Label {
        objectName: "noticeTitle"
        Layout.alignment: Qt.AlignHCenter
        text: notice.title
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.bold: true
    }
    Label {
        objectName: "noticeDescription"
        Layout.alignment: Qt.AlignHCenter
        // Filling up to the maximum: an item that does not fill keeps its preferred
        // width, and a long text would then widen every pane that shows it.
        Layout.fillWidth: true
        Layout.maximumWidth: 460
        text: notice.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: notice.palette.placeholderText
    }
}
