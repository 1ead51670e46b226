import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// One product in the catalogue's grid: icon, name, chips, summary and exactly one
// action area (progress, update and open, open, install, or the no-bundle note). A tap
// opens the detail; the context menu offers details and, when installed, open, update
// and delete. What it offers comes from the model's rules (`product`).
Rectangle {
    id: card

    required property var appModel
    required property var hub
    required property var owner
    required property var product

    objectName: "card-" + product.productId
    radius: 12
    color: card.palette.base
    border.width: 1
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.15)

    // From the keyboard a card is a button that opens the detail; the menu key opens
    // its context menu; the arrows are the grid's.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.product.name
    Accessible.onPressAction: card.owner.act("details", card.product)
    Keys.onReturnPressed: card.owner.act("details", card.product)
    Keys.onEnterPressed: card.owner.act("details", card.product)
    Keys.onSpacePressed: card.owner.act("details", card.product)
    Keys.onMenuPressed: card.showMenu()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            card.showMenu()
            event.accepted = true
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: card.owner.act("details", card.product)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: card.showMenu()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 60
            implicitHeight: 60
            DorvaleHubProductIcon {
                anchors.centerIn: parent
                appModel: card.appModel
                hub: card.hub
                product: card.product
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            // One line of the label's own font, whatever script the name is in: a
            // fallback font for Hangul draws taller and would shift the card's buttons.
            FontMetrics {
                id: nameMetrics
                font: cardName.font
            }
            Label {
                id: cardName
                objectName: "cardName"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.ceil(nameMetrics.height)
                text: card.product.name
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
            }
            Row {
                objectName: "cardChips"
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                HubChip {
                    text: card.product.runtimeLabel
                    tint: "purple"
                }
                Repeater {
                    model: card.product.stateChips
                    HubChip {
                        required property var modelData
                        objectName: "stateChip"
                        text: modelData.text
                        tint: modelData.color
                    }
                }
            }
        }

        Label {
            objectName: "cardSummary"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            text: card.product.summary
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: card.palette.placeholderText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        // Built only while shown: most cards never show it.
        Loader {
            objectName: "cardProgress"
            visible: card.product.area === "installing" || card.product.area === "updating"
            active: visible
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            sourceComponent: RowLayout {
                spacing: 6
                BusyIndicator {
                    implicitWidth: 18
                    implicitHeight: 18
                    running: true
                }
                Label {
                    text: card.appModel.text(card.product.area === "installing" ? "status.installing"
                                                                                 : "status.updating",
                                             card.appModel.language)
                    font.pixelSize: 11
                    font.bold: true
                    color: card.palette.placeholderText
                }
            }
        }

        // Room to spare goes above the buttons: cards side by side keep them on one line.
        Item { Layout.fillHeight: true }

        RowLayout {
            objectName: "cardButtons"
            visible: card.product.cardButtons.length > 0
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                id: cardButtonRepeater
                model: card.product.cardButtons
                Button {
                    required property var modelData
                    required property int index
                    objectName: "card-" + modelData
                    Layout.fillWidth: true
                    text: card.owner.result.actionTitles[modelData]
                    // The first button is the prominent one (update, open or install).
                    highlighted: index === 0
                    FocusMark {}
                    Accessible.name: card.appModel.productActionLabel(modelData, card.product.name, card.appModel.language)
                    onClicked: card.owner.act(modelData, card.product)
                }
            }
        }

        Label {
            objectName: "cardNoBundle"
            visible: card.product.area === "noBundle"
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            text: card.appModel.text("status.no_bundle", card.appModel.language)
            font.pixelSize: 11
            color: card.palette.placeholderText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Item { Layout.fillHeight: true }
    }

    // The keyboard to the button for `action`, else to the first one, the prominent
    // action that took its place, else to the card; no action: to the card.
    function takeKeyboard(action, reason) {
        let target = action !== "" && cardButtonRepeater.count > 0 ? cardButtonRepeater.itemAt(0) : card
        for (let index = 0; index < cardButtonRepeater.count; ++index) {
            if (cardButtonRepeater.itemAt(index).modelData === action)
                target = cardButtonRepeater.itemAt(index)
        }
        target.forceActiveFocus(reason)
    }

    // Details always; open, update and delete as the rules list them. An entry not listed
    // is disabled as well as hidden: the menu's arrow keys stop on hidden enabled entries.
    function offers(action) {
        return card.product.cardMenu.indexOf(action) >= 0
    }
    function menuTitle(action) {
        return card.owner.result.actionTitles[action]
    }
    // The menu is built on its first use; a grid of cards would otherwise build one
    // per card it shows.
    property Menu menu: null
    function showMenu() {
        if (card.menu === null)
            card.menu = cardMenu.createObject(card)
        card.menu.popup()
    }

    Component {
        id: cardMenu
        Menu {
            objectName: "cardMenu"
            // Heard by the card's title, like the card.
            PopupName.text: card.product.name
            MenuItem {
                // Plain entries: no check mark or submenu arrow images.
                indicator: null
                arrow: null
                objectName: "cardMenu-details"
                text: card.menuTitle("details")
                onTriggered: card.owner.act("details", card.product)
            }
            MenuItem {
                // Plain entries: no check mark or submenu arrow images.
                indicator: null
                arrow: null
                objectName: "cardMenu-open"
                visible: card.offers("open")
                enabled: visible
                height: visible ? implicitHeight : 0
                text: card.menuTitle("open")
                onTriggered: card.owner.act("open", card.product)
            }
            MenuItem {
                // Plain entries: no check mark or submenu arrow images.
                indicator: null
                arrow: null
                objectName: "cardMenu-update"
                visible: card.offers("update")
                enabled: visible
                height: visible ? implicitHeight : 0
                text: card.menuTitle("update")
                onTriggered: card.owner.act("update", card.product)
            }
            MenuSeparator {
                visible: card.offers("delete")
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                // Plain entries: no check mark or submenu arrow images.
                indicator: null
                arrow: null
                objectName: "cardMenu-delete"
                visible: card.offers("delete")
                enabled: visible
                height: visible ? implicitHeight : 0
                text: card.menuTitle("delete")
                onTriggered: card.owner.act("delete", card.product)
            }
        }
    }

    // The card is one Tab stop; its ring follows its rounded corners.
    FocusMark {
        radius: card.radius + 2
    }
}
