import QtQuick
import QtQuick.Controls

ApplicationWindow {
    objectName: "hubWindow"
    width: 860
    height: 560
    minimumWidth: 720
    minimumHeight: 480
    visible: true
    title: "Dorvale"
}
