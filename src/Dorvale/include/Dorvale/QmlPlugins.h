#pragma once

// The QML modules a program that shows the application's views brings in: the
// application's own and those of the kits' Qt halves (all linked statically, so each
// plug-in is named here once). Include in exactly one source file of the program.

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(DorvalePlugin)
Q_IMPORT_QML_PLUGIN(QtSupportPlugin)
Q_IMPORT_QML_PLUGIN(AppWindowKitPlugin)
Q_IMPORT_QML_PLUGIN(ClipboardActionUIKitPlugin)
Q_IMPORT_QML_PLUGIN(CredentialPickerKitPlugin)
Q_IMPORT_QML_PLUGIN(FennexUpdateKitPlugin)
Q_IMPORT_QML_PLUGIN(MenuBarPopoverUIKitPlugin)
Q_IMPORT_QML_PLUGIN(SettingsUIKitPlugin)
Q_IMPORT_QML_PLUGIN(SymbolKitPlugin)
Q_IMPORT_QML_PLUGIN(WindowChromeKitPlugin)
