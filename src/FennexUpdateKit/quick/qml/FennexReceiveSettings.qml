import QtQuick

// Any settings content with the update section put into it (as FleetUpdateSettingsContainer
// does), for applications that start the updater nowhere else: making it installs the
// launch hook first.
FleetUpdateSettingsContainer {
    objectName: "fennexReceiveSettings"

    Component.onCompleted: updates.installLaunchHook()
}
