import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SymbolKit
import QtSupport

// The account section's pane: a summary of the store and the fleet, the account's status,
// the sync-issue box, and either the signed-in actions or the three ways to sign in. What
// it shows is the model's accountPane; the form fields are the model's, so whatever the
// user typed is still there when the pane comes back.
ScrollView {
    id: pane

    required property var model
    required property var hub

    readonly property var paneState: pane.model.accountPane
    readonly property var enabledButtons: pane.paneState.enabled
    readonly property color secondary: pane.palette.placeholderText
    readonly property color warning: "#e67e22"

    function tr(key) {
        return pane.model.text(key, pane.model.language)
    }
    function submitPassword() {
        if (pane.enabledButtons.signInPassword)
            pane.model.signInWithPassword()
    }
    // The model's absent values arrive as undefined.
    function present(value) {
        return value !== undefined && value !== null
    }

    objectName: "accountPane"
    contentWidth: availableWidth
    clip: true
    // The content is as wide as the pane: a horizontal bar would only lie invisible over
    // the bottom edge and take the clicks meant for the controls under it.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    // The drift notice needs the saved base URL; the model reads it off the GUI thread.
    Component.onCompleted: pane.model.lookUpSavedBaseURL()

    // A label on the left, its value on the right.
    component LabeledRow: RowLayout {
        id: labeledRow

        property string label: ""
        property string value: ""
        property string valueName: ""
        property bool monospaced: false

        Layout.fillWidth: true
        spacing: 12
        // Set once: a row is monospaced for its whole life.
        Component.onCompleted: {
            if (labeledRow.monospaced) {
                valueLabel.font.family = "monospace"
                valueLabel.font.pixelSize = 11
            }
        }
        Label {
            text: labeledRow.label
        }
        Label {
            id: valueLabel

            objectName: labeledRow.valueName
            text: labeledRow.value
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignRight
            Layout.fillWidth: true
        }
    }

    // A caption-sized notice under the endpoint, with its symbol.
    component EndpointNotice: RowLayout {
        id: notice

        property var noticeText: null
        property string textName: ""
        property string symbol: ""
        property color tint: pane.warning

        visible: pane.present(notice.noticeText)
        Layout.fillWidth: true
        spacing: 4
        SymbolImage {
            name: notice.symbol
            color: notice.tint
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: notice.textName
            text: notice.noticeText || ""
            textFormat: Text.PlainText
            color: notice.tint
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    // A block the pane shows only in some states, made while shown and gone while not: a
    // reader that met its controls hidden was told they have no place on the screen and,
    // keeping what it learnt of them, never placed them once shown. Made anew, they are new
    // to the reader when shown.
    component ShownBlock: Loader {
        id: shownBlock

        property bool shown: false

        active: shownBlock.shown
        visible: shownBlock.active
        Layout.fillWidth: true
        // The keyboard on one of its controls goes with the block; it is handed on as when
        // a block is hidden under it.
        onActiveChanged: {
            if (!shownBlock.active && shownBlock.activeFocus)
                Qt.callLater(() => pane.hub.keyboardKeeper.handOver(Qt.TabFocusReason))
        }
    }

    ColumnLayout {
        width: pane.availableWidth
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                objectName: "accountTitle"
                text: pane.tr("section.account")
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "accountSubtitle"
                text: pane.tr("account.subtitle")
                color: pane.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        GroupBox {
            objectName: "accountSummary"
            title: pane.tr("common.summary")
            Layout.fillWidth: true
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 6
                LabeledRow {
                    label: pane.tr("DorvaleHubAccountPane.labeledcontent")
                    value: pane.paneState.productCount
                    valueName: "accountProductCount"
                }
                LabeledRow {
                    visible: pane.present(pane.paneState.fleetCount)
                    label: pane.tr("section.fleet")
                    value: pane.paneState.fleetCount || ""
                    valueName: "accountFleetCount"
                }
                LabeledRow {
                    label: pane.tr("DorvaleHubAccountPane.labeledcontent-2")
                    value: pane.paneState.resolvedURL
                    valueName: "accountResolvedURL"
                    monospaced: true
                }
            }
        }

        GroupBox {
            objectName: "accountStatusGroup"
            visible: pane.present(pane.paneState.status)
            title: pane.tr("DorvaleHubAccountPane.groupbox")
            Layout.fillWidth: true
            // Shown, and its Host row shown, by a sign-in before the layout places them.
            Component.onCompleted: AccessibleEvents.followPlaces(this)
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 8
                LabeledRow {
                    label: pane.tr("common.status")
                    value: pane.paneState.status ? pane.paneState.status.status : ""
                    valueName: "accountStatus"
                }
                LabeledRow {
                    visible: pane.present(pane.paneState.status) && pane.present(pane.paneState.status.host)
                    label: pane.tr("common.host")
                    value: pane.paneState.status ? (pane.paneState.status.host || "") : ""
                    valueName: "accountHost"
                }
                LabeledRow {
                    label: pane.tr("DorvaleHubAccountPane.labeledcontent-3")
                    value: pane.paneState.status ? pane.paneState.status.plan : ""
                    valueName: "accountPlan"
                }
            }
        }

        ShownBlock {
            shown: pane.present(pane.paneState.syncIssue)
            sourceComponent: GroupBox {
                objectName: "accountSyncIssue"
                // Shown by a failed sync before the layout places it.
                Component.onCompleted: AccessibleEvents.followPlaces(this)
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 8
                    RowLayout {
                        spacing: 6
                        SymbolImage {
                            name: "exclamationmark.triangle.fill"
                            color: pane.warning
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Label {
                            objectName: "accountSyncIssueTitle"
                            text: pane.tr("account.sync_issue")
                            font.bold: true
                        }
                    }
                    TextEdit {
                        objectName: "accountSyncIssueText"
                        text: pane.paneState.syncIssue || ""
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: pane.secondary
                        font.pixelSize: 11
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 8
                        Button {
                            objectName: "accountSyncRetry"
                            highlighted: true
                            FocusMark {}
                            text: pane.tr("account.sync_retry")
                            enabled: pane.enabledButtons.syncRetry
                            onClicked: pane.model.refreshSoftwareLibrary()
                        }
                        Button {
                            objectName: "accountSwitchWebSignIn"
                            text: pane.tr("account.switch_web_sign_in")
                            enabled: pane.enabledButtons.switchToWeb
                            onClicked: pane.model.signInWithSSO()

                            FocusMark {}
                        }
                    }
                }
            }
        }

        ShownBlock {
            shown: pane.paneState.lowerBlock === "signedInActions"
            sourceComponent: RowLayout {
                objectName: "accountSignedInActions"
                // Shown by a sign-in before the layout places it.
                Component.onCompleted: AccessibleEvents.followPlaces(this)
                Button {
                    objectName: "accountSignOut"
                    text: pane.tr("action.sign_out")
                    // Never handed the keyboard: it signs out at once, without a question.
                    DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                    onClicked: pane.model.signOut()

                    FocusMark {}
                }
                Button {
                    objectName: "accountOpenWeb"
                    text: pane.tr("account.open_web")
                    onClicked: pane.model.openSignInWeb()

                    FocusMark {}
                }
            }
        }

        ShownBlock {
            shown: pane.paneState.lowerBlock === "signedOutForms"
            sourceComponent: ColumnLayout {
                objectName: "accountSignedOutForms"
                // Shown by a sign-out before the layout places it.
                Component.onCompleted: AccessibleEvents.followPlaces(this)
                spacing: 16

                GroupBox {
                    objectName: "accountBrowserGroup"
                    title: pane.tr("DorvaleHubAccountPane.groupbox-2")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 4
                        spacing: 8
                        Label {
                            objectName: "accountSsoBlurb"
                            text: pane.tr("account.sso_blurb")
                            color: pane.secondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            Button {
                                objectName: "accountSignInWeb"
                                highlighted: true
                                FocusMark {}
                                text: pane.tr("account.sign_in_web")
                                enabled: pane.enabledButtons.signInWeb
                                onClicked: pane.model.signInWithSSO()
                            }
                            Button {
                                objectName: "accountOpenSite"
                                text: pane.tr("account.open_site")
                                onClicked: pane.model.openSignInWeb()

                                FocusMark {}
                            }
                        }
                    }
                }

                GroupBox {
                    objectName: "accountEmailGroup"
                    title: pane.tr("DorvaleHubAccountPane.groupbox-3")
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 4
                        spacing: 8
                        TextField {
                            objectName: "accountEmail"
                            placeholderText: pane.tr("common.email")
                            Accessible.name: pane.tr("common.email")
                            text: pane.model.emailField
                            // Return in either field sends the form, when its button could.
                            onAccepted: pane.submitPassword()
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            Layout.fillWidth: true
                            onTextEdited: pane.model.emailField = text
                        }
                        TextField {
                            objectName: "accountPassword"
                            placeholderText: pane.tr("common.password")
                            Accessible.name: pane.tr("common.password")
                            text: pane.model.passwordField
                            onAccepted: pane.submitPassword()
                            echoMode: TextInput.Password
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                            Layout.fillWidth: true
                            onTextEdited: pane.model.passwordField = text
                        }
                        Button {
                            objectName: "accountSignIn"
                            highlighted: true
                            FocusMark {}
                            text: pane.tr("action.sign_in")
                            enabled: pane.enabledButtons.signInPassword
                            // Qt Quick tells assistive technology a disabled button is enabled.
                            Accessible.description: enabled ? "" : pane.tr("common.unavailable")
                            onClicked: pane.model.signInWithPassword()
                        }
                    }
                }

                ColumnLayout {
                    objectName: "accountVaultAdvanced"
                    spacing: 0
                    Layout.fillWidth: true

                    // A disclosure header; the content is built only while it is open, so the
                    // vault helper is asked for cards only then.
                    AbstractButton {
                        id: vaultToggle

                        objectName: "accountVaultToggle"
                        Accessible.name: pane.tr("account.vault_advanced")
                        Layout.fillWidth: true
                        onClicked: pane.model.showVaultAdvanced = !pane.model.showVaultAdvanced
                        // A bare button draws no focus of its own.
                        FocusMark {}
                        contentItem: RowLayout {
                            spacing: 6
                            Label {
                                text: "›"
                                font.pixelSize: 16
                                rotation: pane.model.showVaultAdvanced ? 90 : 0
                                Layout.preferredWidth: 12
                                horizontalAlignment: Text.AlignHCenter
                            }
                            Label {
                                objectName: "accountVaultTitle"
                                text: pane.tr("account.vault_advanced")
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }

                    Loader {
                        objectName: "accountVaultContent"
                        active: pane.model.showVaultAdvanced
                        visible: active
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        sourceComponent: ColumnLayout {
                            spacing: 10

                            DorvaleCredentialPicker {
                                Layout.fillWidth: true
                                localizationBundle: pane.paneState.pickerBundle
                                selectedID: pane.model.vaultCardField
                                loc: pane.model.loc
                                model: pane.model
                                onSelectedIDPicked: id => pane.model.vaultCardField = id
                            }
                            RowLayout {
                                Button {
                                    objectName: "accountSignInVault"
                                    text: pane.tr("account.sign_in_vault")
                                    enabled: pane.enabledButtons.signInVault
                                    Accessible.description: enabled ? "" : pane.tr("common.unavailable")
                                    onClicked: pane.model.signIn()

                                    FocusMark {}
                                }
                            }
                            // The token is a secret: masked like a password, never shown.
                            TextField {
                                objectName: "accountToken"
                                placeholderText: pane.tr("DorvaleHubAccountPane.textfield")
                                Accessible.name: pane.tr("DorvaleHubAccountPane.textfield")
                                text: pane.model.tokenField
                                onAccepted: if (pane.enabledButtons.applyToken) pane.model.signInWithToken()
                                echoMode: TextInput.Password
                                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                                Layout.fillWidth: true
                                onTextEdited: pane.model.tokenField = text
                            }
                            Button {
                                objectName: "accountApplyToken"
                                text: pane.tr("account.apply_token")
                                enabled: pane.enabledButtons.applyToken
                                Accessible.description: enabled ? "" : pane.tr("common.unavailable")
                                onClicked: pane.model.signInWithToken()

                                FocusMark {}
                            }

                            ColumnLayout {
                                objectName: "accountEndpointRow"
                                spacing: 4
                                Layout.fillWidth: true
                                RowLayout {
                                    spacing: 12
                                    Layout.fillWidth: true
                                    Label {
                                        text: pane.tr("DorvaleHubAccountPane.labeledcontent-4")
                                    }
                                    Item { Layout.fillWidth: true }
                                    TextEdit {
                                        objectName: "accountEndpointURL"
                                        text: pane.paneState.resolvedURL
                                        textFormat: TextEdit.PlainText
                                        readOnly: true
                                        selectByMouse: true
                                        color: pane.palette.text
                                        font.family: "monospace"
                                        font.pixelSize: 11
                                    }
                                }
                                EndpointNotice {
                                    noticeText: pane.paneState.endpointOverride
                                    textName: "accountEndpointOverride"
                                    symbol: "exclamationmark.triangle"
                                }
                                EndpointNotice {
                                    noticeText: pane.paneState.endpointMalformed
                                    textName: "accountEndpointMalformed"
                                    symbol: "exclamationmark.triangle"
                                }
                                EndpointNotice {
                                    noticeText: pane.paneState.endpointDrift
                                    textName: "accountEndpointDrift"
                                    symbol: "clock.arrow.circlepath"
                                    tint: pane.secondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
