import QtQuick
import Velmo.Widgets

// The accent row over a widget's content: a symbol and a label in capitals.
Row {
    id: row

    required property string symbol
    required property string label

    spacing: 5

    WidgetSymbol {
        anchors.verticalCenter: parent.verticalCenter
        name: row.symbol
        size: 10
        color: WidgetPalette.accent
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        color: WidgetPalette.accent
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.7
    }
}
