import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SettingsUIKit
import SymbolKit
import QtSupport

// The language picker (System, 한국어, English) with, under it, the translation-coverage
// notice for the selected language. The selection lives with the owner: the section
// shows `selection` and reports a pick through `picked`.
ColumnLayout {
    id: section

    property string title: ""
    // The selected language's raw value: "system", "ko" or "en".
    property string selection: "system"
    // Labels not wired for translation; negative: no coverage, never a notice.
    property int coverage: -1

    signal picked(string language)

    objectName: "languageSection"
    spacing: 6
    Layout.fillWidth: true

    LanguageSectionInfo {
        id: info
        coverage: section.coverage
        selection: section.selection
    }

    RowLayout {
        Layout.fillWidth: true

        Label {
            objectName: "languagePickerTitle"
            text: section.title
            textFormat: Text.PlainText
        }
        Item { Layout.fillWidth: true }
        ComboBox {
            id: picker
            objectName: "languagePicker"
            model: info.options
            textRole: "label"
            valueRole: "language"
            currentIndex: info.options.findIndex(option => option.language === section.selection)
            Accessible.name: section.title
            onActivated: index => section.picked(info.options[index].language)
            delegate: ChooserEntry {
                required property var modelData
                chooser: picker
                text: modelData.label
                font.weight: picker.currentIndex === index ? Font.DemiBold : Font.Normal
            }

            // Our own symbol: the style's image indicator is not released by the
            // software renderer at exit.
            indicator: SymbolImage {
                x: picker.mirrored ? picker.leftPadding : picker.width - width - picker.rightPadding
                y: picker.topPadding + (picker.availableHeight - height) / 2
                width: 12
                height: 12
                name: "chevron.up.chevron.down"
                color: picker.palette.buttonText
            }

            contentItem: ChooserText { chooser: picker }

            FocusMark {}
        }
    }
    RowLayout {
        objectName: info.noticeIdentifier
        visible: info.notice !== ""
        spacing: 4
        Layout.fillWidth: true

        SymbolImage {
            name: info.noticeSymbol
            color: section.palette.placeholderText
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "translationCoverageNoticeText"
            text: info.notice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: section.palette.placeholderText
            Layout.fillWidth: true
        }
    }
}
