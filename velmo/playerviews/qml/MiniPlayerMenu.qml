import QtQuick
import QtQuick.Controls
import Velmo.Design

// A menu of the mini player in the appearance's colours, as wide as its
// widest item and kept inside the small window that shows it.
Menu {
    id: menu

    margins: 4
    width: {
        let widest = 0
        for (let index = 0; index < menu.count; ++index) {
            const item = menu.itemAt(index)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return Math.max(160, widest + menu.leftPadding + menu.rightPadding)
    }
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
}
