import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The fleet rollback sheet's content: the application's name until the sheet is built.
ColumnLayout {
    id: sheet

    required property var model
    required property var hub
    required property var app

    objectName: "rollbackContent"

    Label {
        text: sheet.app ? sheet.app.displayName : ""
        textFormat: Text.PlainText
        font.bold: true
    }
    Button {
        text: sheet.model.text("action.cancel", sheet.model.language)
        onClicked: sheet.hub.rollbackTarget = null
    }
}
