import QtQuick
import Velmo.Design

// A titled glass panel of the details companion.
Column {
    id: section

    property string title
    default property alias content: panelContent.data

    spacing: 7

    Text {
        objectName: section.objectName + ".title"
        text: section.title
        textFormat: Text.PlainText
        font: Theme.font("headline")
        color: Theme.secondaryText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    GlassPanel {
        width: section.width
        height: panelContent.implicitHeight
        cornerRadius: 15
        interactive: false
        surfaceOpacity: 0.62
        moreTransparent: true
        frosted: false

        Column {
            id: panelContent
            width: parent.width
        }
    }
}
