import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import CredentialPickerKit
import QtSupport
import SymbolKit

// The vault-card picker section: the loading, vault-unavailable, failed, empty and card
// states of `source` (a CredentialPickerSource), a search field for more than 40 cards,
// the chosen card's secret status and a link that asks the vault app for a new card.
// Card names, subtitles, provider ids and messages are outside text, shown as plain text;
// the fixed Korean texts are keys of the application's table, looked up through `loc`.
ColumnLayout {
    id: picker

    required property var source
    property string title: ""
    property var loc: null

    // The user's choice, trimmed; "" for the none option. Never for the first value.
    signal select(string id)
    // The new-card link was activated; the owner opens the URL.
    signal openLink(string url)

    // A language change swaps the texts after it announces the language, so the lookups
    // also wait for the swap.
    property int textsRevision: 0

    function tr(key) {
        return picker.loc ? (picker.loc.language, picker.textsRevision, picker.loc.string(key)) : key;
    }

    Connections {
        target: picker.loc
        ignoreUnknownSignals: true
        function onTextsChanged() { picker.textsRevision += 1; }
    }

    objectName: "credentialPickerSection"
    spacing: 6
    Layout.fillWidth: true
    Component.onCompleted: picker.source.appeared()

    readonly property color secondary: picker.palette.placeholderText
    readonly property bool inCardBlock: picker.source.block === "cards"

    Connections {
        target: picker.source
        function onSelected(id) { picker.select(id); }
    }

    RowLayout {
        spacing: 6
        SymbolImage {
            name: "lock.shield"
            color: picker.palette.text
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        Label {
            objectName: "credentialPickerTitle"
            text: picker.title
            textFormat: Text.PlainText
            font.bold: true
        }
    }

    RowLayout {
        objectName: "credentialPickerLoading"
        visible: picker.source.block === "loading"
        spacing: 8
        BusyIndicator {
            running: parent.visible
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Label {
            text: picker.tr("Vessra에서 자격을 읽는 중…")
            color: picker.secondary
        }
    }

    ColumnLayout {
        visible: picker.source.block === "vaultUnavailable"
        spacing: 4
        Layout.fillWidth: true
        RowLayout {
            objectName: "credential-picker-vault-unavailable"
            spacing: 6
            Layout.fillWidth: true
            SymbolImage {
                name: "exclamationmark.triangle"
                color: "#d9822b"
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "credentialPickerVaultMessage"
                text: picker.source.message
                textFormat: Text.PlainText
                color: "#d9822b"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Label {
            text: picker.tr("Vessra가 설치·실행 중인지 확인하세요. 이 앱에 비밀을 직접 넣는 경로는 없습니다.")
            font.pixelSize: 11
            color: picker.secondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "credentialPickerFailed"
        visible: picker.source.block === "failed"
        spacing: 6
        Layout.fillWidth: true
        SymbolImage {
            name: "xmark.octagon"
            color: "#c9302c"
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "credentialPickerFailedMessage"
            text: picker.source.message
            textFormat: Text.PlainText
            color: "#c9302c"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "credential-picker-empty"
        visible: picker.source.block === "empty"
        spacing: 6
        SymbolImage {
            name: "tray"
            color: picker.secondary
        }
        Label {
            text: picker.tr("조건에 맞는 카드가 없습니다")
            color: picker.secondary
        }
    }

    TextField {
        objectName: "credential-picker-search"
        visible: picker.inCardBlock && picker.source.showsSearchField
        placeholderText: picker.tr("검색")
        Accessible.name: placeholderText
        text: picker.source.searchText
        Layout.fillWidth: true
        onTextEdited: picker.source.searchText = text
    }

    RowLayout {
        visible: picker.inCardBlock
        Layout.fillWidth: true
        Label {
            text: picker.tr("카드")
        }
        ComboBox {
            id: cards
            objectName: "credential-picker"
            model: picker.source.options
            currentIndex: picker.source.options.findIndex(option => option.value === picker.source.selectedID)
            displayText: currentIndex > 0 ? picker.source.options[currentIndex].name
                                          : (currentIndex === 0 ? picker.tr("선택 안 함") : "")
            Accessible.name: picker.tr("카드")
            Layout.fillWidth: true
            onActivated: index => picker.source.selectedID = picker.source.options[index].value

            // Our own symbol: the style's image indicator is not released by the
            // software renderer at exit.
            indicator: SymbolImage {
                x: cards.mirrored ? cards.leftPadding : cards.width - width - cards.rightPadding
                y: cards.topPadding + (cards.availableHeight - height) / 2
                width: 12
                height: 12
                name: "chevron.up.chevron.down"
                color: cards.palette.buttonText
            }

            contentItem: ChooserText { chooser: cards }
            delegate: ChooserEntry {
                required property var modelData
                chooser: cards
                // Its labels are its own drawing: named for assistive technology here.
                Accessible.name: modelData.value === "" ? picker.tr("선택 안 함") : modelData.name
                Accessible.description: modelData.subtitle
                contentItem: ColumnLayout {
                    spacing: 1
                    Label {
                        text: modelData.value === "" ? picker.tr("선택 안 함") : modelData.name
                        textFormat: Text.PlainText
                    }
                    Label {
                        visible: modelData.subtitle !== ""
                        text: modelData.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: picker.secondary
                    }
                }
            }

            FocusMark {}
        }
    }

    RowLayout {
        objectName: "credentialPickerStatus"
        visible: picker.inCardBlock && picker.source.hasStatusRow
        Layout.fillWidth: true
        SymbolImage {
            name: picker.source.secretReady ? "checkmark.circle.fill" : "circle"
            color: picker.source.secretReady ? "#2e9d3a" : picker.secondary
        }
        Label {
            objectName: "credentialPickerSecretStatus"
            text: picker.source.secretReady ? picker.tr("비밀 준비됨") : picker.tr("비밀 미설정 — Vessra에서 채우세요")
            color: picker.source.secretReady ? "#2e9d3a" : picker.secondary
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "credentialPickerProvider"
            text: picker.source.providerID
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: picker.secondary
        }
    }

    AbstractButton {
        objectName: "credential-picker-new"
        visible: (picker.inCardBlock || picker.source.block === "empty") && picker.source.newCredentialURL !== ""
        Accessible.name: picker.tr("Vessra에 새 자격 만들기")
        onClicked: picker.openLink(picker.source.newCredentialURL)
        // A bare button draws no focus of its own.
        FocusMark {}
        contentItem: RowLayout {
            spacing: 4
            SymbolImage {
                name: "plus.circle"
                color: picker.palette.link
            }
            Label {
                text: picker.tr("Vessra에 새 자격 만들기")
                color: picker.palette.link
                font.underline: true
            }
        }
    }

    Label {
        objectName: "credentialPickerFooter"
        text: picker.tr("비밀은 Vessra에만 있습니다. 이 앱은 카드 ID만 저장하고, 필요할 때 vault에서 받아 씁니다.")
        font.pixelSize: 11
        color: picker.secondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
