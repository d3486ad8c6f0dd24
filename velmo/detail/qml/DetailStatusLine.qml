import QtQuick
import QtQuick.Controls
import Velmo.Design

// A symbol or a small spinner, then a sentence.
Item {
    id: line

    property string symbol
    property bool busy: false
    property string text

    implicitHeight: sentence.implicitHeight + 28
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    BusyIndicator {
        id: spinner
        visible: line.busy
        running: line.busy
        x: 14
        y: 14
        width: 16
        height: 16
        Accessible.name: line.text
    }
    Icon {
        id: icon
        visible: !line.busy
        x: 14
        y: 14
        name: line.symbol !== "" ? line.symbol : "sparkles"
        size: 15
        color: Theme.secondaryText
    }
    Text {
        id: sentence
        objectName: line.objectName + ".text"
        x: 14 + 16 + 9
        y: 14
        width: parent.width - x - 14
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("callout")
        color: Theme.secondaryText
    }
}
