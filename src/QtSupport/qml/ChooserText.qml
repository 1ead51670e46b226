import QtQuick
import QtQuick.Controls

// What a chooser shows of its choice: a label, not the style's text field, so a chooser
// that cannot be typed into holds no editable text (which a reader meets without a name).
Label {
    // The chooser whose choice it shows.
    required property ComboBox chooser

    leftPadding: 8
    verticalAlignment: Text.AlignVCenter
    text: chooser.displayText
    textFormat: Text.PlainText
    elide: Text.ElideRight
}
