import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ClipboardActionUIKit
import SymbolKit
import QtSupport

// A borderless button that copies `text` and confirms for `successDuration` seconds with a
// green check mark and, when it shows a caption, "복사됨". The caption is shown verbatim;
// the tooltip is a key of the application's table, looked up through `loc`.
ToolButton {
    id: button

    property string copyText: ""
    property string label: ""
    property bool hasLabel: label !== ""
    property bool iconOnly: false
    property real successDuration: 1.5
    // The application's localization (AppLocalization); without it the keys show.
    property var loc: null

    readonly property alias copied: state.copied
    readonly property string helpText: loc ? (loc.language, loc.string(state.helpKey)) : state.helpKey

    objectName: "copyButton"
    flat: true
    padding: 4
    hoverEnabled: true
    Accessible.name: state.caption !== "" ? state.caption : helpText
    ToolTip.visible: hovered
    ToolTip.text: helpText
    onClicked: state.press()

    CopyButtonState {
        id: state
        text: button.copyText
        label: button.label
        hasLabel: button.hasLabel
        iconOnly: button.iconOnly
        successDuration: button.successDuration
    }

    contentItem: RowLayout {
        spacing: 4

        SymbolImage {
            id: symbol
            objectName: "copyButtonSymbol"
            name: state.symbol
            color: state.copied ? "#2e9d3a" : button.palette.placeholderText
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            Layout.alignment: Qt.AlignVCenter

            // The symbol swap pops in.
            onNameChanged: pop.restart()

            NumberAnimation {
                id: pop
                target: symbol
                property: "scale"
                from: 0.6
                to: 1.0
                duration: 150
            }
        }
        Label {
            objectName: "copyButtonCaption"
            visible: state.caption !== ""
            text: state.caption
            textFormat: Text.PlainText
            font.pixelSize: 11
            Layout.alignment: Qt.AlignVCenter
        }
    }

    FocusMark {}
}
