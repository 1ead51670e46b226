import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SettingsUIKit

// The standard settings form: About, the language picker (with the launch-at-login
// switch after it), the application's own sections (the children), and last the footer
// that an enclosing SettingsFooterHost offers; a form tells its host when it shows the
// footer and when it stops.
ScrollView {
    id: form

    property bool showAbout: false
    property bool showBundleID: false
    // A bundle folder for the About section; empty: the running application's.
    property string bundlePath: ""
    property string versionFormat: ""
    // Absent (null) drops the language picker.
    property var languageTitle: null
    // The language binding: the selected raw value, "" when there is none; a pick is
    // reported through languagePicked.
    property string language: ""
    property int translationCoverage: -1
    // Absent (null): no launch-at-login switch.
    property var launchAtLoginTitle: null
    default property alias appContent: appColumn.data

    readonly property var footerHost: findFooterHost()
    readonly property bool showsFooter: layout.sections.indexOf("footer") >= 0
    readonly property var sections: layout.sections

    signal languagePicked(string language)

    function findFooterHost() {
        for (let item = form.parent; item; item = item.parent) {
            if (item.isSettingsFooterHost === true)
                return item;
        }
        return null;
    }

    objectName: "standardSettingsForm"
    // A form taken away gives the footer back, so the host can show it again.
    Component.onDestruction: if (form.footerHost) form.footerHost.giveFooterBack(form)
    contentWidth: availableWidth
    // As wide as its content: no invisible horizontal bar over the bottom edge.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    clip: true

    SettingsFormLayout {
        id: layout
        showAbout: form.showAbout
        hasLanguageTitle: form.languageTitle !== null && form.languageTitle !== undefined
        hasLanguageBinding: form.language !== ""
        hasLaunchAtLoginTitle: form.launchAtLoginTitle !== null && form.launchAtLoginTitle !== undefined
        hasFooter: form.footerHost !== null && form.footerHost.footer !== null
    }

    ColumnLayout {
        width: form.availableWidth
        spacing: 14

        SettingsSection {
            objectName: "aboutGroup"
            visible: form.sections.indexOf("about") >= 0

            AboutSection {
                bundlePath: form.bundlePath
                showBundleID: form.showBundleID
                versionFormat: form.versionFormat
            }
        }
        SettingsSection {
            objectName: "languageGroup"
            visible: form.sections.indexOf("languageAndLaunch") >= 0 || form.sections.indexOf("language") >= 0
                     || form.sections.indexOf("launchAtLogin") >= 0

            LanguageSettingsSection {
                visible: form.sections.indexOf("languageAndLaunch") >= 0 || form.sections.indexOf("language") >= 0
                title: form.languageTitle !== null && form.languageTitle !== undefined ? form.languageTitle : ""
                selection: form.language !== "" ? form.language : "system"
                coverage: form.translationCoverage
                onPicked: language => form.languagePicked(language)
            }
            LaunchAtLoginToggle {
                visible: form.launchAtLoginTitle !== null && form.launchAtLoginTitle !== undefined
                title: visible ? form.launchAtLoginTitle : ""
            }
        }
        ColumnLayout {
            id: appColumn
            objectName: "settingsAppContent"
            spacing: 14
            Layout.fillWidth: true
        }
        SettingsSection {
            objectName: "settingsFooter"
            visible: form.showsFooter

            Loader {
                active: form.showsFooter
                sourceComponent: form.footerHost ? form.footerHost.footer : null
                Layout.fillWidth: true
                onLoaded: form.footerHost.takeFooter(form)
                onItemChanged: if (item === null && form.footerHost) form.footerHost.giveFooterBack(form)
            }
        }
    }
}
