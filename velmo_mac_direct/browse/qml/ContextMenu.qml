import QtQuick
import QtQuick.Controls
import QtQml
import Velmo.Shell
import Velmo.Browse

// A context menu drawn from a ContextMenuModel: its entries as they were
// built when the menu opened; choosing one runs it in the model.
Menu {
    id: menu

    required property ContextMenuModel model

    // The items made for the current entries, to take out on the next build.
    property var made: []

    // Rebuilds the items from the model's entries and pops the menu up at
    // the mouse.
    function popupEntries() {
        for (const item of made) {
            if (item instanceof Menu)
                menu.removeMenu(item)
            else
                menu.removeItem(item)
            item.destroy()
        }
        const items = []
        for (let row = 0; row < entries.count; ++row) {
            const entry = entries.objectAt(row)
            let item
            if (entry.kind === "separator")
                item = separatorComponent.createObject(null)
            else if (entry.kind === "submenu")
                item = submenuComponent.createObject(null, {entry: entry})
            else
                item = itemComponent.createObject(null, {entry: entry})
            if (item instanceof Menu)
                menu.addMenu(item)
            else
                menu.addItem(item)
            items.push(item)
        }
        made = items
        if (items.length > 0)
            menu.popup()
    }

    Instantiator {
        id: entries
        model: menu.model
        delegate: QtObject {
            required property int index
            required property string kind
            required property string entryID
            required property string text
            required property string symbol
            required property bool enabled
            required property bool destructive
            required property var submenuTitles
        }
    }

    Component {
        id: separatorComponent
        MenuSeparator { }
    }

    Component {
        id: itemComponent
        ContextMenuItem {
            onTriggered: menu.model.trigger(entry.index)
        }
    }

    Component {
        id: submenuComponent
        Menu {
            id: submenu
            property QtObject entry
            objectName: "contextMenu." + entry.entryID
            title: entry.text

            Repeater {
                model: submenu.entry.submenuTitles

                ContextMenuItem {
                    required property int index
                    required property string modelData
                    objectName: "contextMenu." + submenu.entry.entryID + "." + index
                    label: modelData
                    onTriggered: menu.model.triggerSubmenu(submenu.entry.index, index)
                }
            }
        }
    }
}
