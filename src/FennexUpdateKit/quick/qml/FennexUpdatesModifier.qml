import QtQuick

// Wraps any content and starts the self-update host when it appears. `alwaysShowBanner`
// is kept for the callers that pass it; nothing reads it.
Item {
    id: modifier

    required property var updates
    property bool alwaysShowBanner: false

    objectName: "fennexUpdatesModifier"
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    Component.onCompleted: updates.start()
}
