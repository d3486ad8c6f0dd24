import QtQuick
import QtQuick.Controls
import Velmo.Design

// One item of a context menu: its symbol, if any, then its text as typed.
MenuItem {
    id: menuItem

    // The model's entry; none for a submenu's own item, which gives `label`,
    // or for the item that opens a submenu, which shows the submenu's title.
    property QtObject entry: null
    property string label: entry ? entry.text : subMenu ? subMenu.title : ""
    readonly property string symbol: entry ? entry.symbol : subMenu && subMenu.symbol ? subMenu.symbol : ""
    readonly property bool destructive: entry ? entry.destructive : false
    readonly property color labelColor: destructive ? "#e5484d"
        : highlighted ? "white" : Theme.primaryText

    objectName: entry ? "contextMenu." + entry.entryID : subMenu ? subMenu.objectName : ""
    enabled: entry ? entry.enabled : true
    text: label
    Accessible.name: label

    contentItem: Row {
        spacing: 8
        opacity: menuItem.enabled ? 1 : 0.45

        Loader {
            active: menuItem.symbol !== ""
            visible: active
            width: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Icon {
                name: menuItem.symbol
                size: 14
                color: menuItem.labelColor
            }
        }
        Text {
            text: menuItem.label
            textFormat: Text.PlainText
            font: menuItem.font
            color: menuItem.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
