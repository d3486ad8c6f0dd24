import QtQuick
import QtQuick.Controls
import Velmo.App
import Velmo.Design

// The application's menus from MenuCommands: each item calls its command and
// is enabled as MenuCommands says; a shortcut belongs to its one item.
MenuBar {
    id: bar
    // The window's vinyl field shows through.
    background: Item {}

    Component {
        id: menuComponent
        Menu {}
    }

    Component {
        id: separatorComponent
        MenuSeparator {}
    }

    Component {
        id: itemComponent
        MenuItem {
            required property var entry
            objectName: "menu-" + entry.id
            Accessible.name: entry.title
            action: Action {
                text: entry.title
                shortcut: entry.shortcut
                enabled: MenuCommands.enabled[entry.id] === true
                onTriggered: MenuCommands.trigger(entry.id)
            }
            // The title, and the shortcut's text at the right edge.
            contentItem: Item {
                implicitWidth: title.implicitWidth + (keys.text !== "" ? keys.implicitWidth + 36 : 0)
                implicitHeight: title.implicitHeight
                opacity: parent.enabled ? 1 : 0.45

                Text {
                    id: title
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.title
                    font: Theme.font("body")
                    color: Theme.primaryText
                    textFormat: Text.PlainText
                }
                Text {
                    id: keys
                    objectName: "menu-" + entry.id + ".shortcut"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.shortcutText
                    font: Theme.font("body")
                    color: Theme.secondaryText
                    textFormat: Text.PlainText
                }
            }
        }
    }

    Component.onCompleted: {
        for (const title of MenuCommands.menus) {
            const menu = menuComponent.createObject(bar, { title: title, objectName: "menu " + title })
            for (const entry of MenuCommands.itemsOf(title)) {
                if (entry.separator)
                    menu.addItem(separatorComponent.createObject(bar))
                else
                    menu.addItem(itemComponent.createObject(bar, { entry: entry }))
            }
            bar.addMenu(menu)
        }
    }
}
