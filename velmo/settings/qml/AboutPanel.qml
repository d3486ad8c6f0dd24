import QtQuick
import QtQuick.Layouts
import Velmo.Design

// A panel of the About sheet: a title with its symbol over its content.
GlassPanel {
    id: panel

    required property string title
    required property string symbol
    default property alias body: bodyColumn.data

    cornerRadius: 22
    surfaceOpacity: 0.7
    moreTransparent: true
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 12

        Row {
            spacing: 8
            Icon {
                name: panel.symbol
                size: 17
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: panel.title
                font: Qt.font({ family: Theme.font("title3").family, pixelSize: Theme.font("title3").pixelSize,
                                weight: Font.Bold })
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ColumnLayout {
            id: bodyColumn
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
