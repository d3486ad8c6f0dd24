import QtQuick
import QtQuick.Window

Window {
    id: mainWindow
    objectName: "main"
    width: mainWindowWidth
    height: mainWindowHeight
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: qsTr("Velmo")
    color: "#1c1c1e"
}
