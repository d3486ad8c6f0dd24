import QtQuick
import Velmo.Design
import Velmo.AIHub
import Velmo.Hub

// The Hub: its cards in a grid of two columns, or the page of the card
// opened in the grid's place. Every rule and text is the model's.
Item {
    id: hub
    objectName: "hubPage"

    required property MacHubViewModel model
    // The host's Apple Music page; none: its stand-in.
    property Component appleMusicPage: null
    property Item backdrop: null
    property real topInset: 0
    property Item headerAccessory: null

    readonly property var back: function() { hub.model.closeDestination() }

    // The stored order, once the Hub shows (again for a Hub made anew).
    Component.onCompleted: model.order.restore()
    onModelChanged: model.order.restore()

    Loader {
        id: shown
        objectName: "hub.shown"
        anchors.fill: parent
        sourceComponent: {
            switch (hub.model.destination) {
            case "": return home
            case "Apple Music": return hub.appleMusicPage ?? appleMusicStandIn
            case "velmo lytics": return analytics
            }
            if (hub.model.page === null)
                return standIn
            switch (hub.model.destination) {
            case "Mixes": return mixes
            case "Radio": return radio
            case "Videos": return videos
            case "News": return news
            }
            return standIn
        }
    }

    Component {
        id: home
        HubScreenFrame {
            objectName: "hub.home"
            title: hub.model.title
            subtitle: hub.model.subtitle
            topPadding: 28
            bottomPadding: 40
            backdrop: hub.backdrop
            topInset: hub.topInset
            headerAccessory: hub.headerAccessory

            Grid {
                id: grid
                objectName: "hub.grid"
                width: parent.width
                columns: 2
                columnSpacing: 18
                rowSpacing: 18
                readonly property real cellWidth: Math.max(10, (width - columnSpacing) / 2)

                Repeater {
                    model: hub.model.cards
                    MacHubCardSlot {
                        hubModel: hub.model
                        width: grid.cellWidth
                    }
                }
            }
        }
    }
    Component {
        id: mixes
        MacAIMixesView { model: hub.model.page; back: hub.back; backdrop: hub.backdrop; topInset: hub.topInset }
    }
    Component {
        id: radio
        MacAIRadioView { model: hub.model.page; back: hub.back; backdrop: hub.backdrop; topInset: hub.topInset }
    }
    Component {
        id: videos
        MacVideosView { model: hub.model.page; back: hub.back; backdrop: hub.backdrop; topInset: hub.topInset }
    }
    Component {
        id: news
        MacGroundedNewsView { model: hub.model.page; back: hub.back }
    }
    Component {
        id: analytics
        MacAnalyticsView { model: hub.model.page; back: hub.back; backdrop: hub.backdrop; topInset: hub.topInset }
    }
    // A page the Hub was given no way to make: its name and the way back.
    Component {
        id: standIn
        HubScreenFrame {
            objectName: "hub.standIn"
            title: hub.model.destination
            back: hub.back
            backdrop: hub.backdrop
            topInset: hub.topInset
        }
    }
    Component {
        id: appleMusicStandIn
        HubScreenFrame {
            objectName: "hub.appleMusicStandIn"
            title: "Apple Music"
            subtitle: "Your subscription alongside the music you own"
            back: hub.back
            backdrop: hub.backdrop
            topInset: hub.topInset
        }
    }
}
