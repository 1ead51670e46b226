import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A titled Markdown section of the content tabs: the text, else its empty text, else
// nothing under the title.
ColumnLayout {
    id: section

    required property var model
    // {title, emptyText, body: "markdown" | "empty" | "nothing", rich}
    required property var value

    spacing: 8

    Label {
        objectName: section.objectName + "Title"
        visible: section.value.title !== ""
        text: section.value.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 15
    }
    ProductMarkdownText {
        objectName: section.objectName + "Text"
        visible: section.value.body === "markdown"
        model: section.model
        rich: section.value.body === "markdown" ? section.value.rich : ""
        Layout.fillWidth: true
    }
    Label {
        objectName: section.objectName + "Empty"
        visible: section.value.body === "empty"
        text: section.value.emptyText
        textFormat: Text.PlainText
        color: section.palette.placeholderText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
