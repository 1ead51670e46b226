import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import SettingsUIKit
import QtSupport

// The Settings window: the standard form (About with the bundle id, the language picker
// with its coverage notice, the launch-at-login switch), then automatic updates, the store
// endpoint and, only with VARN_DEV, the developer section. Texts follow the model's
// language, so a change retitles it at once.
ApplicationWindow {
    id: window

    required property var model
    // The folder being edited; becomes the model's root each time the window is shown.
    property string rootDraft: ""
    // Tests give a function (start folder → chosen folder, "" for cancel); else the dialog.
    property var folderChooser: null
    // A bundle folder for About; empty: the running application's.
    property string bundlePath: ""

    function tr(key) {
        return window.model.text(key, window.model.language);
    }

    function pickFolder() {
        const start = window.rootDraft !== "" ? window.rootDraft : window.model.monorepoRootPath;
        if (window.folderChooser) {
            const chosen = window.folderChooser(start);
            if (chosen !== "")
                window.rootDraft = chosen;
            return;
        }
        chooserDialog.folder = start;
        chooserDialog.open();
    }

    objectName: "settingsWindow"

    // Closed from the keyboard as a desktop settings window is.
    Shortcut {
        objectName: "settingsCloseShortcut"
        sequences: ["Ctrl+W", "Escape"]
        onActivated: window.close()
    }
    // Quits from here as from the hub's menu, which holds only while the hub has the keyboard.
    Shortcut {
        objectName: "settingsQuitShortcut"
        sequence: "Ctrl+Q"
        onActivated: window.model.quit()
    }
    width: 600
    height: 680
    minimumWidth: 400
    minimumHeight: 280
    title: window.tr("settings.window_title")
    onVisibleChanged: {
        if (!visible)
            return
        window.rootDraft = window.model.monorepoRootPath
        // The keyboard starts on the first control, so a reader hears where it is and the
        // first key acts there.
        firstControl.handOverWhenActive()
    }
    KeyboardKeeper {
        id: firstControl
        area: window.contentItem
        window: window
    }

    SettingsEnvironment {
        id: environment
    }

    StandardSettingsForm {
        id: form
        anchors.fill: parent
        anchors.margins: 16
        showAbout: true
        showBundleID: true
        bundlePath: window.bundlePath
        languageTitle: window.tr("settings.language")
        language: window.model.language
        translationCoverage: 110
        launchAtLoginTitle: window.tr("settings.launch_at_login")
        onLanguagePicked: language => window.model.setLanguage(language)

        SettingsSection {
            objectName: "autoUpdateSection"
            header: window.tr("settings.section_auto_update")

            AutoUpdatePolicyView {
                model: window.model
            }
        }

        SettingsSection {
            objectName: "buyerSection"
            header: window.tr("settings.section_buyer")

            Label {
                objectName: "buyerBlurb"
                text: window.tr("settings.buyer_blurb")
                font.pixelSize: 11
                color: window.palette.placeholderText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Base URL"
                }
                Item { Layout.fillWidth: true }
                TextEdit {
                    objectName: "baseURLValue"
                    text: environment.baseURL
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: window.palette.text
                }
            }
        }

        SettingsSection {
            objectName: "developerSection"
            visible: environment.developerGate
            header: window.tr("settings.section_developer")

            Switch {
                objectName: "showDeveloperToolsSwitch"
                text: window.tr("settings.show_developer_tools")
                checked: window.model.showDeveloperTools
                onToggled: {
                    window.model.showDeveloperTools = checked;
                    checked = Qt.binding(() => window.model.showDeveloperTools);
                }

                FocusMark {}
            }
            Label {
                objectName: "developerBlurb"
                text: window.tr("settings.developer_blurb")
                font.pixelSize: 11
                color: window.palette.placeholderText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ColumnLayout {
                objectName: "monorepoRows"
                visible: window.model.showDeveloperTools
                Layout.fillWidth: true

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: window.tr("SettingsView.labeledcontent")
                    }
                    TextEdit {
                        objectName: "monorepoRootValue"
                        text: window.model.monorepoRootPath !== "" ? window.model.monorepoRootPath : "—"
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: window.palette.text
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.maximumHeight: 2 * (font.pixelSize + 5)
                        clip: true
                    }
                }
                TextField {
                    objectName: "monorepoRootField"
                    placeholderText: window.tr("SettingsView.textfield")
                    Accessible.name: placeholderText
                    text: window.rootDraft
                    font.family: "monospace"
                    Layout.fillWidth: true
                    onTextEdited: window.rootDraft = text
                }
                RowLayout {
                    Button {
                        objectName: "chooseFolderButton"
                        text: window.tr("settings.choose_folder")
                        onClicked: window.pickFolder()

                        FocusMark {}
                    }
                    Button {
                        objectName: "applyRootButton"
                        text: window.tr("settings.apply")
                        highlighted: true
                        FocusMark {}
                        enabled: !environment.isBlank(window.rootDraft) && !window.model.isBusy
                        onClicked: window.model.applyMonorepoRoot(window.rootDraft)
                    }
                    Button {
                        objectName: "suggestDefaultButton"
                        text: window.tr("settings.suggest_default")
                        onClicked: window.rootDraft = environment.suggestedMonorepoRoot(window.model.monorepoRootPath)

                        FocusMark {}
                    }
                }
            }
        }
    }

    FolderChooser {
        id: chooserDialog
        prompt: window.tr("settings.choose_prompt")
        cancelText: window.tr("settings.cancel")
        onChosen: path => window.rootDraft = path
    }
}
