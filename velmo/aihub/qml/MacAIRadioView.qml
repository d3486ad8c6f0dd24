import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// The AI radio screen: the recent and the running station, a build's
// progress and error, the decade stations, and inside the AI gate the theme
// and artist stations. Every rule and text is the model's.
HubScreenFrame {
    id: screen
    objectName: "aiRadio"

    required property MacAIRadioViewModel model

    title: model.headerTitle
    subtitle: model.headerSubtitle
    spacing: 22

    Column {
        visible: screen.model.continueShown
        width: parent.width
        spacing: 8
        RadioContinueCard {
            objectName: "aiRadio.continue"
            width: parent.width
            model: screen.model
            enabled: screen.model.canStart
            onClicked: screen.model.resume()
        }
        RadioCoverControls {
            anchors.horizontalCenter: parent.horizontalCenter
            key: screen.model.recentStationKey
            title: screen.model.recentTitle
            context: screen.model.recentVibe
        }
    }

    GlassPanel {
        objectName: "aiRadio.progress"
        visible: screen.model.progressShown
        width: parent.width
        height: progressRow.implicitHeight + 32
        cornerRadius: 16
        surfaceOpacity: 1
        moreTransparent: true
        Row {
            id: progressRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                running: screen.model.progressShown
                width: 20
                height: 20
            }
            Text {
                objectName: "aiRadio.progressText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - cancel.width - parent.spacing
                text: screen.model.progressText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("body").pixelSize
                color: Theme.primaryText
            }
            BorderedButton {
                id: cancel
                objectName: "aiRadio.cancel"
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                onClicked: screen.model.cancel()
            }
        }
    }

    Row {
        objectName: "aiRadio.error"
        visible: screen.model.errorShown
        width: parent.width
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle.fill"
            size: 14
            color: "#e5484d"
        }
        Text {
            objectName: "aiRadio.errorText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            text: screen.model.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("body").pixelSize
            color: "#e5484d"
        }
    }

    RadioRunningCard {
        visible: screen.model.runningShown
        width: parent.width
        model: screen.model
    }

    Column {
        objectName: "aiRadio.decades"
        width: parent.width
        spacing: 12

        Text {
            text: "By decade"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            width: parent.width
            text: "Every playable track you own from the era. These stations stay entirely on this computer."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("callout").pixelSize
            color: Theme.secondaryText
        }
        Grid {
            id: decadeGrid
            width: parent.width
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            readonly property real cellWidth: (width - columnSpacing) / 2

            Repeater {
                model: screen.model.decades
                delegate: Column {
                    id: decade
                    required property int index
                    required property string label
                    required property string title
                    required property string stationKey
                    required property string coverContext
                    required property string accessibleName
                    required property color tint
                    required property string artworkKey

                    width: decadeGrid.cellWidth
                    spacing: 8
                    RadioDecadeCard {
                        objectName: "aiRadio.decade." + decade.label
                        width: parent.width
                        title: decade.title
                        artworkKey: decade.artworkKey
                        tint: decade.tint
                        accessibleName: decade.accessibleName
                        enabled: screen.model.canStart
                        onClicked: screen.model.startDecade(decade.index)
                    }
                    RadioCoverControls {
                        anchors.horizontalCenter: parent.horizontalCenter
                        key: decade.stationKey
                        title: decade.title
                        context: decade.coverContext
                    }
                }
            }
        }
    }

    MacAIGate {
        objectName: "aiRadio.gate"
        model: screen.model.gate
        content: Column {
            objectName: "aiRadio.aiStations"
            spacing: 22

            Text {
                text: "Start a station"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title2").pixelSize
                font.weight: Font.Bold
                color: Theme.primaryText
            }
            Grid {
                id: themeGrid
                width: parent.width
                columns: Math.max(1, Math.floor((width + columnSpacing) / (420 + columnSpacing)))
                columnSpacing: 16
                rowSpacing: 16
                readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

                Repeater {
                    model: screen.model.themes
                    delegate: Column {
                        id: theme
                        required property int index
                        required property string title
                        required property string subtitle
                        required property string symbol
                        required property string stationKey
                        required property string coverContext
                        required property string artworkKey
                        required property string seed

                        width: themeGrid.cellWidth
                        spacing: 8
                        RadioThemeCard {
                            objectName: "aiRadio.theme." + theme.index
                            width: parent.width
                            title: theme.title
                            subtitle: theme.subtitle
                            symbol: theme.symbol
                            artworkKey: theme.artworkKey
                            seed: theme.seed
                            enabled: screen.model.canStart
                            onClicked: screen.model.startTheme(theme.index)
                        }
                        RadioCoverControls {
                            anchors.horizontalCenter: parent.horizontalCenter
                            key: theme.stationKey
                            title: theme.title
                            context: theme.coverContext
                        }
                    }
                }
            }
            Item {
                width: 1
                height: artistsHeading.implicitHeight + 8
                Text {
                    id: artistsHeading
                    y: 8
                    text: "Artist stations"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                }
            }
            HubLazyGrid {
                id: artistGrid
                objectName: "aiRadio.artists"
                width: parent.width
                flickable: screen.flickable
                model: screen.model.artists
                minimumCellWidth: 230
                columnSpacing: 12
                rowSpacing: 12
                cellHeight: cardProbe.implicitHeight + 8 + controlsProbe.implicitHeight

                // The measures of a cell; a card reserves a cover's room in
                // every cell once any artist station has one.
                RadioArtistCard {
                    id: cardProbe
                    visible: false
                    title: "Radio"
                    coverKey: ""
                    reservesCover: screen.model.artistCoversShown
                }
                RadioCoverControls {
                    id: controlsProbe
                    visible: false
                }

                delegate: Column {
                    id: artist
                    required property int index
                    required property string title
                    required property string stationKey
                    required property string coverContext
                    required property string coverKey

                    width: artistGrid.cellWidth
                    height: artistGrid.cellHeight
                    spacing: 8
                    RadioArtistCard {
                        objectName: "aiRadio.artist." + artist.index
                        width: parent.width
                        height: cardProbe.implicitHeight
                        title: artist.title
                        coverKey: artist.coverKey
                        enabled: screen.model.canStart
                        onClicked: screen.model.startArtist(artist.index)
                    }
                    RadioCoverControls {
                        anchors.horizontalCenter: parent.horizontalCenter
                        key: artist.stationKey
                        title: artist.title
                        context: artist.coverContext
                    }
                }
            }
        }
    }
}
