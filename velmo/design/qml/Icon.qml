import QtQuick
import Velmo.Design

// A symbol by its system symbol name ("play.fill"), drawn from the bundled
// icon font. An unknown name draws a placeholder and warns.
Text {
    id: icon

    required property string name
    property real size: 16

    text: Symbols.glyph(name, icon)
    font.family: Symbols.fontFamily
    font.pixelSize: size
    color: Theme.primaryText
    textFormat: Text.PlainText
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
