import QtQuick
import QtQuick.Controls
import QtSupport

// An entry of a chooser's open list. The arrow keys move the highlight while the keyboard
// stays with the chooser: assistive technology is told of each entry reached, selected,
// as it is told of a focus that moves.
ItemDelegate {
    id: entry

    // The chooser whose list holds the entry.
    required property ComboBox chooser
    required property int index

    width: entry.chooser.width
    highlighted: entry.chooser.highlightedIndex === entry.index
    hoverEnabled: entry.chooser.hoverEnabled
    palette.text: entry.chooser.palette.text
    palette.highlightedText: entry.chooser.palette.highlightedText
    Accessible.selectable: true
    Accessible.selected: entry.highlighted
    onHighlightedChanged: if (entry.highlighted && entry.chooser.popup.visible) AccessibleEvents.entryReached(entry)
}
