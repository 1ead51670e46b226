import QtQuick
import SettingsUIKit

// Puts the update section into a settings window through the one footer slot: every
// StandardSettingsForm among the children shows it as its last section; when none does,
// the host adds a small form of its own once it has appeared.
SettingsFooterHost {
    id: container

    required property var updates

    objectName: "fleetUpdateSettingsContainer"
    footer: Component {
        FennexUpdateSection { updates: container.updates }
    }
}
