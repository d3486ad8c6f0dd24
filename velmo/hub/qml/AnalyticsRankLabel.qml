import QtQuick
import Velmo.Hub
import Velmo.Design

// A row's rank, right-aligned in a column wide enough for two digits.
Text {
    required property string rank

    width: Math.max(30, implicitWidth)
    text: rank
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignRight
    maximumLineCount: 1
    font: Theme.font("headline", true)
    color: Theme.secondaryText
}
