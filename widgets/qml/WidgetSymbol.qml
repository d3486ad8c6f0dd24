import QtQuick
import Velmo.Design

// A symbol by its system symbol name, from the design system's icon font.
Text {
    id: symbol

    required property string name
    property real size: 10

    text: Symbols.glyph(name, symbol)
    font.family: Symbols.fontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
