import QtQuick
import Velmo.Hub

// One place of the Hub's grid: the card shown there, a click that opens it,
// and a drag that carries its raw value as plain text. A card dragged over
// another takes its place; only a drag begun on one of the Hub's cards
// reorders them, and the drag is over however it ends.
ReorderDragSlot {
    id: slot
    order: hubModel.order
    value: destination
    threshold: 6

    required property MacHubViewModel hubModel
    required property int index
    required property string destination
    required property string kind
    required property string title
    required property string subtitle
    required property string action
    required property color tint
    required property string picture
    required property string accessibleName
    required property string accessibleHint

    objectName: "hubCard." + destination
    height: 180
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleHint
    Accessible.focusable: true
    Accessible.onPressAction: slot.hubModel.openDestination(slot.destination)
    Keys.onReturnPressed: slot.hubModel.openDestination(slot.destination)
    Keys.onSpacePressed: slot.hubModel.openDestination(slot.destination)

    // The card being carried sits a little back while it moves.
    readonly property bool carried: hubModel.order.dragged === destination
    opacity: carried ? 0.55 : 1
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Loader {
        anchors.fill: parent
        sourceComponent: slot.kind === "appleMusic" ? appleMusicCard : artworkCard
    }
    Component {
        id: appleMusicCard
        MacAppleMusicHubCard {
            title: slot.title
            subtitle: slot.subtitle
            action: slot.action
            tint: slot.tint
        }
    }
    Component {
        id: artworkCard
        MacHubArtworkCard {
            assetName: slot.picture
            title: slot.title
            subtitle: slot.subtitle
            action: slot.action
            tint: slot.tint
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 24
        color: "transparent"
        border.width: 2
        border.color: slot.tint
        visible: slot.activeFocus
    }

    // A press that stays put opens the card; one that moves drags it.
    MouseArea {
        objectName: "hubCard.mouse"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: slot.hubModel.openDestination(slot.destination)
    }
}
