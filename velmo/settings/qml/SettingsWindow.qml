import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse
import Velmo.Settings
import Velmo.Sources
import Velmo.Tools

// The settings window: one column of cards in the stored order under a
// pinned header with "Done". A card is dragged by its title; it takes the
// place of each card it enters. The About sheet and the "Library Safety"
// alert lie over it; Escape in one of them closes only that one.
Control {
    id: window
    objectName: "settingsWindow"

    required property MacSettingsView model
    // A sheet or the alert is in front.
    readonly property bool showsSheet: aboutSheet.visible || alert.visible || librarySheets.showsSheet

    // Its controls' colours, wherever it is shown.
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: Theme.dark ? Theme.controlBase : "white"
    padding: 0
    Accessible.role: Accessible.Pane
    Accessible.name: "Settings"

    background: VinylBackdrop {
        id: backdrop
    }

    contentItem: Item {
        ListView {
            id: list
            objectName: "settings.cards"
            anchors.fill: parent
            bottomMargin: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: window.model.cardOrder
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                Accessible.name: "Scroll settings"
            }

            // The card last entered by the dragged one: a card is entered once.
            property string enteredCard: ""

            Component.onCompleted: window.model.cardOrder.restoreCardOrder()

            moveDisplaced: Transition {
                NumberAnimation { properties: "y"; duration: 320; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
            }
            move: Transition {
                NumberAnimation { properties: "y"; duration: 320; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
            }

            function dragStarted(card) {
                enteredCard = card
                window.model.cardOrder.beginDrag(card)
            }
            function dragMoved(scenePoint) {
                const point = list.contentItem.mapFromItem(null, scenePoint.x, scenePoint.y)
                const item = list.itemAt(point.x, point.y)
                const card = item ? item.card : ""
                if (card !== enteredCard) {
                    enteredCard = card
                    if (card !== "")
                        window.model.cardOrder.dragEntered(card)
                }
                const local = list.mapFromItem(null, scenePoint.x, scenePoint.y)
                autoScroll.step = local.y < list.topMargin + 40 ? -12 : (local.y > list.height - 40 ? 12 : 0)
            }
            function dragEnded() {
                autoScroll.step = 0
                enteredCard = ""
                window.model.cardOrder.performDrop()
            }

            Timer {
                id: autoScroll
                property real step: 0
                interval: 16
                repeat: true
                running: step !== 0
                onTriggered: list.contentY = Math.max(list.originY - list.topMargin,
                    Math.min(list.contentY + step, list.originY + list.contentHeight - list.height + list.bottomMargin))
            }

            delegate: Item {
                id: slot
                required property string card
                required property string title
                required property string symbol
                required property bool drawn
                readonly property bool dragged: window.model.cardOrder.draggedCard === card

                objectName: "settings.card." + card
                width: list.width
                height: drawn ? content.implicitHeight + 18 : 0
                visible: drawn
                opacity: dragged ? 0.6 : 1
                Accessible.role: Accessible.Grouping
                Accessible.name: card === "playback" ? "Playback" : title
                Accessible.description: "Drag to rearrange this Settings card"

                Loader {
                    id: content
                    x: Math.max(26, (list.width - 840) / 2)
                    width: Math.min(840, list.width) - 52
                    height: item ? item.implicitHeight : 0
                    active: slot.drawn
                    sourceComponent: slot.card === "playback" ? playbackCard
                        : slot.card === "online" ? onlineCard
                        : slot.card === "lastFM" ? lastFMCard
                        : slot.card === "intelligence" ? intelligenceCard
                        : slot.card === "appleMusic" ? appleMusicCard
                        : slot.card === "appearance" ? appearanceCard
                        : slot.card === "about" ? aboutCard
                        : slot.card === "addMusic" ? addMusicCard
                        : slot.card === "library" ? libraryCard
                        : slot.card === "safety" ? safetyCard : null
                }

                Component {
                    id: onlineCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        OnlineFeaturesContent {
                            Layout.fillWidth: true
                            model: window.model.online
                            gemini: window.model.gemini
                        }
                    }
                }
                Component {
                    id: lastFMCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        LastFmContent {
                            Layout.fillWidth: true
                            model: window.model.lastFM
                        }
                    }
                }
                Component {
                    id: intelligenceCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        IntelligenceContent {
                            Layout.fillWidth: true
                            model: window.model.intelligence
                        }
                    }
                }
                Component {
                    id: appleMusicCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        AppleMusicContent {
                            Layout.fillWidth: true
                            model: window.model.appleMusic
                            settings: window.model
                        }
                    }
                }

                Component {
                    id: playbackCard
                    ColumnLayout {
                        spacing: 18
                        SettingsCard {
                            Layout.fillWidth: true
                            title: "Playback"
                            symbol: "waveform"
                            onDragStarted: list.dragStarted(slot.card)
                            onDragMoved: (point) => list.dragMoved(point)
                            onDragEnded: list.dragEnded()
                            StartPagePanel {
                                Layout.fillWidth: true
                                settings: window.model
                            }
                        }
                        PlaybackSettings {
                            Layout.fillWidth: true
                            model: window.model.playback
                        }
                        SettingsCard {
                            Layout.fillWidth: true
                            title: "Velmo Remote"
                            symbol: "laptopcomputer.and.iphone"
                            onDragStarted: list.dragStarted(slot.card)
                            onDragMoved: (point) => list.dragMoved(point)
                            onDragEnded: list.dragEnded()
                            RemoteControlPanel {
                                Layout.fillWidth: true
                                settings: window.model
                            }
                        }
                    }
                }
                Component {
                    id: appearanceCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        AppearanceContent {
                            Layout.fillWidth: true
                            settings: window.model
                        }
                    }
                }
                Component {
                    id: addMusicCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        bodySpacing: 0
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        AddMusicContent {
                            Layout.fillWidth: true
                            settings: window.model
                        }
                    }
                }
                Component {
                    id: libraryCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        LibraryContent {
                            Layout.fillWidth: true
                            settings: window.model
                        }
                    }
                }
                Component {
                    id: safetyCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        LibrarySafetyContent {
                            Layout.fillWidth: true
                            settings: window.model
                        }
                    }
                }
                Component {
                    id: aboutCard
                    SettingsCard {
                        title: slot.title
                        symbol: slot.symbol
                        onDragStarted: list.dragStarted(slot.card)
                        onDragMoved: (point) => list.dragMoved(point)
                        onDragEnded: list.dragEnded()
                        AboutContent {
                            Layout.fillWidth: true
                            settings: window.model
                        }
                    }
                }
            }
        }

        PersistentHeader {
            objectName: "settings.header"
            flickable: list
            backdrop: backdrop
            title: "Settings"
            subtitle: "Accounts, intelligence, playback and appearance"
            trailingTitle: "Done"
            trailingAction: function () { window.model.closeSettings() }
        }
    }

    Popup {
        id: aboutSheet
        objectName: "settings.aboutSheet"
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: Math.min(760, window.Window.width)
        height: Math.min(700, window.Window.height)
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        visible: window.model.showingAbout
        onClosed: window.model.showingAbout = false
        background: Rectangle {
            radius: 14
            color: Theme.controlWindow
        }
        contentItem: Loader {
            focus: true
            active: aboutSheet.visible
            sourceComponent: AboutSheet {
                focus: true
                model: window.model.about
                onDone: aboutSheet.close()
            }
        }
    }

    LibrarySheets {
        id: librarySheets
        settings: window.model
    }

    Dialog {
        id: alert
        objectName: "settings.alert"
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "Library Safety"
        visible: window.model.libraryToolsMessage !== ""
        standardButtons: Dialog.Ok
        closePolicy: Popup.CloseOnEscape
        onClosed: window.model.libraryToolsMessage = ""

        Label {
            objectName: "settings.alertText"
            text: window.model.libraryToolsMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
