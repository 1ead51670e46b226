import QtQuick

// A fleet application's icon: its installed bundle's icon, else the packaging icon of
// its sources, else the generic application icon.
AppIconImage {
    id: monorepoIcon

    // The app as the model's fleet lists it; a new listing gives a new value and so a
    // fresh look-up.
    required property var app

    objectName: "monorepo-icon-" + app.id
    side: 40
    iconSource: monorepoIcon.appModel.monorepoIconSource(monorepoIcon.app.id)
}
