import QtQuick
import QtQuick.Layouts
import Velmo.Design

// The chrome every settings card wears: its title with its symbol, then its
// content, 20 in from the glass panel's edges. The title row is where the
// card is picked up to be dragged.
GlassPanel {
    id: card

    required property string title
    property string symbol
    default property alias body: bodyColumn.data
    property alias bodySpacing: bodyColumn.spacing

    signal dragStarted()
    signal dragMoved(point scenePoint)
    signal dragEnded()

    cornerRadius: 22
    surfaceOpacity: 0.7
    moreTransparent: true
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 14

        Item {
            Layout.fillWidth: true
            implicitHeight: titleRow.implicitHeight

            Row {
                id: titleRow
                spacing: 8
                Icon {
                    name: card.symbol
                    size: 17
                    visible: card.symbol !== ""
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: card.title
                    font: Qt.font({ family: Theme.font("title3").family, pixelSize: Theme.font("title3").pixelSize,
                                    weight: Font.Bold })
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            MouseArea {
                objectName: "settingsCard." + card.title + ".handle"
                anchors.fill: parent
                preventStealing: true
                cursorShape: dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                property point pressPoint
                property bool dragging: false

                onPressed: (mouse) => {
                    pressPoint = Qt.point(mouse.x, mouse.y)
                    dragging = false
                }
                onPositionChanged: (mouse) => {
                    if (!dragging && Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y)
                            >= Qt.styleHints.startDragDistance) {
                        dragging = true
                        card.dragStarted()
                    }
                    if (dragging)
                        card.dragMoved(mapToItem(null, mouse.x, mouse.y))
                }
                onReleased: {
                    if (dragging)
                        card.dragEnded()
                    dragging = false
                }
                onCanceled: {
                    if (dragging)
                        card.dragEnded()
                    dragging = false
                }
            }
        }

        ColumnLayout {
            id: bodyColumn
            Layout.fillWidth: true
            spacing: 14
        }
    }
}
