import QtQuick
import QtQuick.Controls
import QtQml
import Velmo.Design
import Velmo.Browse

// A context menu drawn from a ContextMenuModel: its entries as they were
// built when the menu opened; choosing one runs it in the model.
Menu {
    // Not "menu": a menu item's own `menu` property would hide it.
    id: contextMenu

    required property ContextMenuModel model

    // The appearance's colours in any window, not only the main one.
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase

    // The items made for the current entries, to take out on the next build.
    property var made: []

    // Rebuilds the items from the model's entries and pops the menu up at
    // the mouse.
    function popupEntries() {
        for (const item of made) {
            if (item instanceof Menu)
                contextMenu.removeMenu(item)
            else
                contextMenu.removeItem(item)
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
                contextMenu.addMenu(item)
            else
                contextMenu.addItem(item)
            items.push(item)
        }
        made = items
        if (items.length === 0)
            return
        fitWidth(contextMenu)
        contextMenu.popup()
    }

    // As wide as a menu's widest item, never narrower than the style's menu.
    function fitWidth(target) {
        let widest = 0
        for (let i = 0; i < target.count; ++i)
            widest = Math.max(widest, target.itemAt(i).implicitWidth)
        target.width = Math.max(200, widest + target.leftPadding + target.rightPadding)
    }

    // Items that open a submenu show its symbol and title like the others.
    delegate: ContextMenuItem { }

    Instantiator {
        id: entries
        model: contextMenu.model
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
            onTriggered: contextMenu.model.trigger(entry.index)
        }
    }

    Component {
        id: submenuComponent
        Menu {
            id: submenu
            property QtObject entry
            readonly property string symbol: entry ? entry.symbol : ""
            objectName: entry ? "contextMenu." + entry.entryID : ""
            title: entry ? entry.text : ""
            onAboutToShow: contextMenu.fitWidth(submenu)

            Repeater {
                model: submenu.entry ? submenu.entry.submenuTitles : []

                ContextMenuItem {
                    required property int index
                    required property string modelData
                    objectName: submenu.entry ? "contextMenu." + submenu.entry.entryID + "." + index : ""
                    label: modelData
                    onTriggered: contextMenu.model.triggerSubmenu(submenu.entry.index, index)
                }
            }
        }
    }
}
