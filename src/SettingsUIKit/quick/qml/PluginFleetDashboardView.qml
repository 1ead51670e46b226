import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtSupport

// One tenant's plug-ins: a header with the tenant and the health count, a card per
// plug-in with its health, actions and fast state, and a console of tapped actions.
// Names, ids, versions, actions and fast-state keys and values are outside text.
Pane {
    id: view

    required property var dashboard

    objectName: "pluginFleetDashboard"
    padding: 0

    function tr(key) { return dashboard.text(key, dashboard.language) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Pane {
            objectName: "dashboardHeader"
            Layout.fillWidth: true

            RowLayout {
                anchors.fill: parent

                ColumnLayout {
                    spacing: 4

                    RowLayout {
                        spacing: 8
                        Label {
                            objectName: "dashboardTitle"
                            text: view.tr("Interop 어댑터")
                            font.bold: true
                        }
                        Label {
                            objectName: "dashboardTenantBadge"
                            text: view.dashboard.tenantBadge
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 2
                            bottomPadding: 2
                            background: Rectangle { color: Qt.rgba(0.5, 0.5, 0.5, 0.15); radius: 4 }
                        }
                    }
                    Label {
                        objectName: "dashboardCountLine"
                        visible: view.dashboard.countLine !== ""
                        text: view.dashboard.countLine
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        opacity: 0.7
                    }
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "dashboardRefresh"
                    text: view.tr("새로고침")
                    onClicked: view.dashboard.refresh()

                    FocusMark {}
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }

        ColumnLayout {
            objectName: "dashboardProgress"
            visible: view.dashboard.content === "progress"
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator { running: parent.visible; Layout.alignment: Qt.AlignHCenter }
            Label { text: view.tr("어댑터 상태 수집 중..."); Layout.alignment: Qt.AlignHCenter }
        }
        Label {
            objectName: "dashboardEmpty"
            visible: view.dashboard.content === "empty"
            text: view.tr("등록된 어댑터 없음")
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: 0.7
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        ListView {
            id: list
            objectName: "dashboardList"
            visible: view.dashboard.content === "list"
            clip: true
            spacing: 12
            topMargin: 12
            bottomMargin: 12
            model: view.dashboard.cards
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar {}

            delegate: PluginFleetCard {
                required property var modelData
                x: 12
                width: list.width - 24
                card: modelData
                dashboard: view.dashboard
            }
        }

        ColumnLayout {
            objectName: "dashboardConsole"
            visible: view.dashboard.executionLogs.length > 0
            spacing: 4
            Layout.fillWidth: true
            Layout.margins: 8

            Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
            RowLayout {
                Label { text: view.tr("실행 콘솔"); font.pixelSize: 11; font.bold: true }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "dashboardClearConsole"
                    text: view.tr("지우기")
                    flat: true
                    font.pixelSize: 10
                    onClicked: view.dashboard.clearLogs()

                    FocusMark {}
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 80

                Column {
                    spacing: 2
                    Repeater {
                        model: view.dashboard.executionLogs
                        Label {
                            required property string modelData
                            text: modelData
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                            opacity: 0.7
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: dashboard.refresh()
}
