import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvale
import QtSupport

// The automatic-update section: for each installed fleet application with a bundle id,
// whether its update framework checks automatically; all on or off at once; one check
// interval (1 to 336 hours, starting at 24) applied to every listed application.
ColumnLayout {
    id: view

    required property var model
    property int globalInterval: policy.defaultHours
    readonly property alias rows: policy.rows
    readonly property alias policy: policy

    objectName: "autoUpdatePolicyView"
    spacing: 12
    Layout.fillWidth: true
    Component.onCompleted: policy.reload()
    onVisibleChanged: if (visible) policy.reload()

    AutoUpdatePolicyList {
        id: policy
        model: view.model
    }

    Label {
        objectName: "policyTitle"
        text: view.model.text("policy.title", view.model.language)
        font.bold: true
        font.pixelSize: 15
    }
    Label {
        objectName: "policyBlurb"
        text: view.model.text("policy.blurb", view.model.language)
        font.pixelSize: 11
        color: view.palette.placeholderText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Flow {
        spacing: 8
        Layout.fillWidth: true

        Button {
            objectName: "policyEnableAll"
            text: view.model.text("policy.enable_all", view.model.language)
            // The title alone does not say what it switches.
            Accessible.name: text
            Accessible.description: view.model.text("policy.enable_all_a11y", view.model.language)
            onClicked: policy.setAll(true)

            FocusMark {}
        }
        Button {
            objectName: "policyDisableAll"
            text: view.model.text("policy.disable_all", view.model.language)
            Accessible.name: text
            Accessible.description: view.model.text("policy.disable_all_a11y", view.model.language)
            onClicked: policy.setAll(false)

            FocusMark {}
        }
        RowLayout {
            Label {
                objectName: "policyIntervalLabel"
                text: (view.model.language, view.model.loc.format("policy.interval_hours", [view.globalInterval]))
            }
            // A stepper of our own: the style's spin box leaves its indicator textures
            // behind under the software renderer.
            RowLayout {
                id: stepper
                objectName: "policyInterval"
                readonly property int from: policy.minimumHours
                readonly property int to: policy.maximumHours
                readonly property int value: view.globalInterval
                spacing: 2

                Button {
                    objectName: "policyIntervalDown"
                    text: "−"
                    // Heard in words, not as the sign drawn.
                    Accessible.name: view.model.text("policy.interval_shorter", view.model.language)
                    enabled: stepper.value > stepper.from
                    implicitWidth: 28
                    onClicked: view.globalInterval = Math.max(stepper.from, stepper.value - 1)

                    FocusMark {}
                }
                Label {
                    text: stepper.value
                    horizontalAlignment: Text.AlignHCenter
                    Layout.minimumWidth: 28
                }
                Button {
                    objectName: "policyIntervalUp"
                    text: "+"
                    Accessible.name: view.model.text("policy.interval_longer", view.model.language)
                    enabled: stepper.value < stepper.to
                    implicitWidth: 28
                    onClicked: view.globalInterval = Math.min(stepper.to, stepper.value + 1)

                    FocusMark {}
                }
            }
        }
        Button {
            objectName: "policyApplyInterval"
            text: view.model.text("policy.apply_interval", view.model.language)
            onClicked: policy.applyInterval(view.globalInterval)

            FocusMark {}
        }
    }
    Label {
        objectName: "policyEmpty"
        visible: policy.rows.length === 0
        text: view.model.text("policy.empty", view.model.language)
        color: view.palette.placeholderText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "policyRows"
        visible: policy.rows.length > 0
        spacing: 6
        Layout.fillWidth: true
        Layout.minimumHeight: 180

        Repeater {
            model: policy.rows

            RowLayout {
                required property var modelData
                objectName: "policyRow-" + modelData.bundleID
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 1
                    Label {
                        text: modelData.displayName
                        textFormat: Text.PlainText
                    }
                    Label {
                        text: modelData.bundleID
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: 10
                        color: view.palette.placeholderText
                    }
                }
                Item { Layout.fillWidth: true }
                Switch {
                    objectName: "policySwitch-" + modelData.bundleID
                    text: view.model.text("status.automatic", view.model.language)
                    checked: modelData.automaticChecks
                    onToggled: policy.setAutomaticChecks(modelData.bundleID, checked)

                    FocusMark {}
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
