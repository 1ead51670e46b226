import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SettingsUIKit
import SymbolKit
import QtSupport

// A divider and a picker of one tenant: the default entry (written as "") first, then
// the tenants by name. The label is the picker's accessible name only.
ColumnLayout {
    id: switcher

    property string label: ""
    property string defaultTitle: ""
    property var tenants: []
    // The chosen tenant's name; "" is the default entry. Owners bind and follow it.
    property string selection: ""

    objectName: "tenantSwitcher"
    spacing: 4

    TenantSwitcherEntries {
        id: entries
        defaultTitle: switcher.defaultTitle
        tenants: switcher.tenants
    }

    // A pick: holds `selection` at the tenant for a moment (the owner hears the change),
    // then hands it back to the owner's binding, which by then gives the same name.
    Binding {
        id: picked
        target: switcher
        property: "selection"
        when: false
        restoreMode: Binding.RestoreBinding
    }

    Rectangle {
        implicitHeight: 1
        color: Qt.rgba(switcher.palette.text.r, switcher.palette.text.g, switcher.palette.text.b, 0.15)
        Layout.fillWidth: true
        Layout.margins: 8
        Layout.bottomMargin: 0
    }
    ComboBox {
        id: picker
        objectName: "tenantPicker"
        model: entries.entries
        textRole: "title"
        currentIndex: entries.entries.findIndex(entry => entry.tag === switcher.selection)
        displayText: currentIndex >= 0 ? currentText : ""
        Accessible.name: switcher.label
        Layout.margins: 8
        Layout.topMargin: 0
        // Written through the Binding below, never by assignment: an assignment would cut
        // the owner's binding of `selection`, and its later changes would not reach us.
        onActivated: index => {
            picked.value = entries.entries[index].tag;
            picked.when = true;
            picked.when = false;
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

        delegate: ItemDelegate {
            required property var modelData
            required property int index
            objectName: "tenantEntry-" + index
            width: picker.width
            contentItem: Label {
                text: modelData.title
                textFormat: Text.PlainText
            }
        }
        contentItem: ChooserText { chooser: picker }

        FocusMark {}
    }
}
