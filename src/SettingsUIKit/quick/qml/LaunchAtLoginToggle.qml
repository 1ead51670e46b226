import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SettingsUIKit
import QtSupport

// The launch-at-login switch: it shows whether the application's autostart entry is
// active, re-read whenever it is shown, and after each flip the state read back.
Switch {
    id: toggle

    property string title: ""

    objectName: "launchAtLoginSwitch"
    text: title
    checked: state.isOn
    Layout.fillWidth: true
    onToggled: {
        state.setOn(toggle.checked);
        toggle.checked = Qt.binding(() => state.isOn);
    }
    onVisibleChanged: if (visible) state.refresh()

    LaunchAtLoginSwitchState {
        id: state
    }

    FocusMark {}
}
