import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The empty-content notice: a symbol name, a title and a description, centred.
ColumnLayout {
    id: notice

    property string symbol: ""
    property string title: ""
    property string description: ""

    spacing: 6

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
        Layout.maximumWidth: 460
        text: notice.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: notice.palette.placeholderText
    }
}
