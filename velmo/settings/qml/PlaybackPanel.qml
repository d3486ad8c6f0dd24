import QtQuick
import QtQuick.Layouts
import Velmo.Design

// One panel of the playback settings: a title with its symbol over rows,
// 18 in from the panel's edges.
GlassPanel {
    id: panel

    required property string title
    required property string symbol
    default property alias rows: rowColumn.data

    cornerRadius: 18
    surfaceOpacity: 0.48
    moreTransparent: true
    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: panel.width - 36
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
                                weight: Font.DemiBold })
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ColumnLayout {
            id: rowColumn
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
