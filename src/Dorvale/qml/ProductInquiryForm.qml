import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import QtSupport

// The support inquiry about the shown product. Send is offered only for a text that is
// not blank and not while a submission runs; success closes the form, failure shows the
// model's error and keeps the text. The text is sent as typed.
Popup {
    id: form

    required property var sheet

    objectName: "detailInquiryForm"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The keyboard moves into it, so Esc and Tab act on what lies on top.
    focus: true
    padding: 20
    height: Math.max(320, implicitHeight)

    contentItem: ColumnLayout {
        spacing: 12
        implicitWidth: 420

        Label {
            id: inquiryTitle
            objectName: "inquiryTitle"
            text: form.sheet.tr("detail.inquiry_title")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 17
        }
        Label {
            objectName: "inquiryProductName"
            visible: form.sheet.view.state === "loaded"
            text: form.sheet.view.state === "loaded" ? form.sheet.view.header.name : ""
            textFormat: Text.PlainText
            color: form.palette.placeholderText
        }
        Label {
            text: form.sheet.tr("detail.inquiry_blurb")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: form.palette.placeholderText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextArea {
            id: editor
            objectName: "inquiryEditor"
            // The form opens for typing: the keyboard starts here.
            focus: true
            text: form.sheet.inquiryText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            // Named by the form's title, which a screen reader says before the text.
            Accessible.name: inquiryTitle.text
            onTextChanged: form.sheet.inquiryText = text
            // Tab moves on, as from every other field, instead of typing a tab into the
            // message and keeping the keyboard here for good.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            Layout.fillWidth: true
            Layout.minimumHeight: 140
            // Its own frame does not change with the focus.
            FocusMark {}
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                border.width: 1
            }
        }
        Label {
            objectName: "inquiryError"
            visible: form.sheet.inquiryError !== ""
            text: form.sheet.inquiryError
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#d03030"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true

            Button {
                objectName: "inquiryCancel"
                text: form.sheet.tr("action.cancel")
                onClicked: {
                    form.sheet.showInquiry = false
                    form.sheet.inquiryText = ""
                    form.sheet.inquiryError = ""
                }

                FocusMark {}
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "inquirySend"
                text: form.sheet.tr("detail.send_inquiry")
                highlighted: true
                FocusMark {}
                enabled: form.sheet.model.canSendProductInquiry(form.sheet.inquiryText, form.sheet.inquiryBusy)
                // Qt Quick tells assistive technology a disabled button is enabled.
                Accessible.description: enabled ? "" : form.sheet.tr("common.unavailable")
                onClicked: form.sheet.sendInquiry()
            }
        }
    }
}
