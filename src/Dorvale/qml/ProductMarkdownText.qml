import QtQuick
import QtQuick.Controls

// One product Markdown text, selectable. `rich` is the model's inline rendering: the
// product's text escaped, with only the renderer's own tags. A clicked link goes to the
// model, which opens http, https and mailto through the workspace and nothing else.
TextEdit {
    id: markdown

    required property var model
    property string rich: ""

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: palette.text
    selectionColor: palette.highlight
    text: rich
    onLinkActivated: (link) => markdown.model.openDetailLink(link)

    HoverHandler {
        cursorShape: markdown.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
