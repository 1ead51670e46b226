import QtQuick

// A developer tool's icon by its command word: its installed bundle's icon, else the
// generic application icon.
AppIconImage {
    id: toolIcon

    required property string cli

    objectName: "tool-icon-" + cli
    side: 28
    iconSource: toolIcon.appModel.toolIconSource(toolIcon.cli)
}
