import QtQuick
import QtQuick.Controls
import Velmo.Design

// The application's pop-up menu button: the chosen item on the theme's
// fill with a chevron, and its list drawn in the theme's colours.
ComboBox {
    id: control

    font: Theme.font("body")
    opacity: enabled ? 1 : 0.4
    leftPadding: 10
    rightPadding: 30

    contentItem: Text {
        verticalAlignment: Text.AlignVCenter
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: Theme.primaryText
        elide: Text.ElideRight
    }

    indicator: Icon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        name: "chevron.down"
        size: 12
        color: Theme.secondaryText
    }

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 30
        radius: 6
        color: control.down ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : Theme.controlBase
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent
            : (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.18))
    }

    delegate: ItemDelegate {
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: modelData
            textFormat: Text.PlainText
            font: control.font
            color: highlighted ? "white" : Theme.primaryText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: highlighted ? Theme.accent : "transparent"
        }
    }

    popup: Popup {
        y: control.height + 2
        width: control.width
        implicitHeight: contentItem.implicitHeight + 8
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            radius: 8
            color: Theme.dark ? "#2c2c2e" : "#fbfbfd"
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.14)
        }
    }
}
