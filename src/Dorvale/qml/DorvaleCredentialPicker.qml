import QtQuick
import QtQuick.Layouts
import Dorvale
import CredentialPickerKit

// The store's card picker: the vault picker for API-token cards of the store ("varn"),
// with an empty agent id, the title in the stored language, and the chosen id handed to
// `selectedIDPicked`. The source is built once: a later `selectedID` changes nothing shown.
CredentialPicker {
    id: storePicker

    // The card pinned for the store when the picker first appears; may be empty.
    property string selectedID: ""
    // The localization bundle the title comes from; empty: the application's.
    property string localizationBundle: ""
    // Passing the language makes the title follow a change.
    property string language: loc ? loc.language : ""
    // The model whose workspace opens the new-card link.
    property var model: null

    signal selectedIDPicked(string id)

    objectName: "dorvaleCredentialPicker"
    title: (storePicker.language, storePicker.source.storedLanguageText("DorvaleCredentialPicker.title",
                                                                             storePicker.localizationBundle))
    onSelect: id => storePicker.selectedIDPicked(id)
    onOpenLink: url => { if (storePicker.model) storePicker.model.openExternalURL(url); }

    source: CredentialPickerSource {
        agentID: ""
        initialSelectedID: storePicker.selectedID
        hintKind: "apiToken"
        hintHost: "varn"
        purpose: "Varn 스토어 로그인 · 라이브러리 조회"
    }
}
