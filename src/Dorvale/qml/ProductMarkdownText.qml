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
    // A text item is no part of what assistive technology hears until named; named by
    // what it shows, without the markup.
    Accessible.role: Accessible.StaticText
    Accessible.name: markdown.getText(0, markdown.length)
    Accessible.readOnly: true
    onLinkActivated: (link) => markdown.model.openDetailLink(link)

    HoverHandler {
        cursorShape: markdown.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
