import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.Hub

// One insight's details as a sheet over the window: the header with the
// headline figure, then the insight's panel. Opens when made; "Done" (also
// Return) and Escape ask the model to finish, and the page that made the
// sheet then takes it away.
SheetPopup {
    id: sheet
    objectName: "insightSheet"

    required property MacAnalyticsInsightViewModel model

    readonly property color tint: model.tint

    shown: true
    padding: 0
    width: Math.max(680, Math.min(760, parent ? parent.width - 40 : 760))
    height: Math.max(520, Math.min(680, parent ? parent.height - 40 : 680))
    onDismissed: sheet.model.done()

    function styled(style, size, bold) {
        const font = Theme.font(style, true)
        if (size > 0)
            font.pixelSize = size
        if (bold)
            font.bold = true
        return font
    }

    contentItem: Item {
        id: frame

        // The backdrop keeps to the sheet's rounded corners.
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: frame.width
                height: frame.height
                radius: 14
            }
        }

        // The default action, wherever the focus is in the sheet.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: sheet.visible
            onActivated: sheet.model.done()
        }

        VinylField {
            anchors.fill: parent
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 18

                GlassPanel {
                    width: column.width
                    height: header.implicitHeight + 40
                    cornerRadius: 22
                    surfaceOpacity: 0.68
                    moreTransparent: true

                    Item {
                        id: header
                        x: 20
                        y: 20
                        width: parent.width - 40
                        implicitHeight: Math.max(headings.implicitHeight, done.implicitHeight)

                        Column {
                            id: headings
                            width: parent.width - done.width - 16
                            spacing: 4

                            Row {
                                spacing: 7
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: sheet.model.symbol
                                    size: 19
                                    color: sheet.tint
                                }
                                Text {
                                    objectName: "insightSheet.title"
                                    text: sheet.model.title
                                    textFormat: Text.PlainText
                                    font: sheet.styled("title2", 0, true)
                                    color: sheet.tint
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                            }
                            Text {
                                objectName: "insightSheet.figure"
                                text: sheet.model.formattedValue
                                textFormat: Text.PlainText
                                font: sheet.styled("largeTitle", 44, true)
                                color: Theme.primaryText
                            }
                            Text {
                                width: parent.width
                                text: sheet.model.detailText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.font("body")
                                color: Theme.secondaryText
                            }
                        }

                        BorderedButton {
                            id: done
                            objectName: "insightSheet.done"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            text: "Done"
                            onClicked: sheet.model.done()
                        }
                    }
                }

                GlassPanel {
                    width: column.width
                    height: panel.implicitHeight + 2 * panel.margin
                    cornerRadius: 22
                    surfaceOpacity: 0.62
                    moreTransparent: true

                    Loader {
                        id: panel
                        readonly property real margin: sheet.model.panel === "libraryReach" ? 24 : 20
                        x: margin
                        y: margin
                        width: parent.width - 2 * margin
                        sourceComponent: sheet.model.panel === "totalListens" ? dailyChart
                                       : sheet.model.panel === "songsHeard" ? topSongs
                                       : sheet.model.panel === "artistsHeard" ? artistRanking : reach
                    }
                }
            }
        }
    }

    // The share heard as an arc from twelve o'clock, clockwise, over a faint ring.
    component ReachRing: Canvas {
        property real progress
        property color tint
        property color track

        onProgressChanged: requestPaint()
        onTintChanged: requestPaint()
        onTrackChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const line = 14
            const radius = (Math.min(width, height) - line) / 2
            context.lineWidth = line
            context.lineCap = "butt"
            context.strokeStyle = Qt.rgba(track.r, track.g, track.b, 0.1)
            context.beginPath()
            context.arc(width / 2, height / 2, radius, 0, 2 * Math.PI, false)
            context.stroke()
            if (progress <= 0)
                return
            context.lineCap = "round"
            context.strokeStyle = tint
            context.beginPath()
            context.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * progress, false)
            context.stroke()
        }
    }

    component RankBadge: Text {
        required property string rank
        width: Math.max(30, implicitWidth)
        text: rank
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        font: Theme.font("headline", true)
        color: sheet.tint
    }

    component PanelTitle: Text {
        textFormat: Text.PlainText
        font: sheet.styled("title2", 0, true)
        color: Theme.primaryText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component EmptyText: Text {
        topPadding: 24
        bottomPadding: 24
        text: sheet.model.emptyText
        textFormat: Text.PlainText
        font: Theme.font("body")
        color: Theme.secondaryText
    }

    Component {
        id: dailyChart
        Column {
            spacing: 14

            Text {
                objectName: "insightSheet.summary"
                width: parent.width
                text: sheet.model.selectedDaySummary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("headline")
                color: Theme.primaryText
            }

            Row {
                id: bars
                width: parent.width
                height: 210
                spacing: 9

                Repeater {
                    id: days
                    model: sheet.model.days

                    delegate: AbstractButton {
                        id: day
                        required property int index
                        required property real barHeight
                        required property color barColor
                        required property string weekday
                        required property string accessibleName

                        objectName: "insightSheet.day." + index
                        width: days.count > 0 ? (bars.width - bars.spacing * (days.count - 1)) / days.count : 0
                        height: bars.height
                        padding: 0
                        Accessible.name: accessibleName
                        onClicked: sheet.model.selectDay(index)

                        background: Rectangle {
                            radius: 6
                            color: "transparent"
                            border.width: day.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Item {
                            Rectangle {
                                objectName: "insightSheet.bar." + day.index
                                anchors.bottom: weekdayLabel.top
                                anchors.bottomMargin: 7
                                width: parent.width
                                height: day.barHeight
                                radius: 5
                                color: day.barColor
                            }
                            Text {
                                id: weekdayLabel
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: day.weekday
                                textFormat: Text.PlainText
                                font: Theme.font("caption2")
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: topSongs
        Column {
            spacing: 8

            PanelTitle {
                text: "Your rotation"
            }
            EmptyText {
                visible: songs.count === 0
            }
            Repeater {
                id: songs
                model: sheet.model.songs

                delegate: Column {
                    id: song
                    required property int index
                    required property string rank
                    required property string title
                    required property string artist
                    required property string countText

                    width: parent.width
                    spacing: 8

                    Rectangle {
                        visible: song.index > 0
                        width: parent.width
                        height: 1
                        color: Theme.primaryText
                        opacity: 0.3 * 0.35
                    }
                    AbstractButton {
                        id: row
                        objectName: "insightSheet.song." + song.index
                        width: parent.width
                        padding: 0
                        topPadding: 6
                        bottomPadding: 6
                        hoverEnabled: true
                        Accessible.name: song.title + ", " + song.artist + ", " + song.countText
                        onClicked: sheet.model.playSong(song.index)

                        background: Rectangle {
                            radius: 6
                            color: row.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                            border.width: row.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Row {
                            spacing: 12
                            RankBadge {
                                anchors.verticalCenter: parent.verticalCenter
                                rank: song.rank
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: row.availableWidth - 30 - count.width - play.width - 3 * parent.spacing
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: song.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Theme.font("headline")
                                    color: Theme.primaryText
                                }
                                Text {
                                    width: parent.width
                                    text: song.artist
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Theme.font("caption")
                                    color: Theme.secondaryText
                                }
                            }
                            Text {
                                id: count
                                anchors.verticalCenter: parent.verticalCenter
                                text: song.countText
                                textFormat: Text.PlainText
                                font: Theme.font("caption", true)
                                color: Theme.secondaryText
                            }
                            Icon {
                                id: play
                                anchors.verticalCenter: parent.verticalCenter
                                name: "play.fill"
                                size: 15
                                color: sheet.tint
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: artistRanking
        Column {
            id: ranking
            spacing: 10

            PanelTitle {
                text: "Artist ranking"
            }
            EmptyText {
                visible: artists.count === 0
            }
            Repeater {
                id: artists
                model: sheet.model.artists

                delegate: Column {
                    id: artist
                    required property int index
                    required property string rank
                    required property string name
                    required property string countText
                    required property real share

                    objectName: "insightSheet.artist." + index
                    width: ranking.width
                    topPadding: 5
                    bottomPadding: 5
                    spacing: 6
                    Accessible.role: Accessible.StaticText
                    Accessible.name: name + ", " + countText

                    Row {
                        width: parent.width
                        spacing: 8
                        RankBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            rank: artist.rank
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 30 - artistCount.width - 2 * parent.spacing
                            text: artist.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.font("headline")
                            color: Theme.primaryText
                        }
                        Text {
                            id: artistCount
                            anchors.verticalCenter: parent.verticalCenter
                            text: artist.countText
                            textFormat: Text.PlainText
                            font: Theme.font("caption", true)
                            color: Theme.secondaryText
                        }
                    }
                    Item {
                        width: parent.width
                        height: 7
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: Theme.primaryText
                            opacity: 0.09
                        }
                        Rectangle {
                            objectName: "insightSheet.artistBar." + artist.index
                            width: parent.width * artist.share
                            height: parent.height
                            radius: height / 2
                            color: sheet.tint
                            opacity: 0.84
                        }
                    }
                }
            }
        }
    }

    Component {
        id: reach
        Row {
            spacing: 28

            Item {
                id: ring
                width: 150
                height: 150

                ReachRing {
                    anchors.fill: parent
                    progress: sheet.model.reachProgress
                    tint: sheet.tint
                    track: Theme.primaryText
                }
                Text {
                    anchors.centerIn: parent
                    objectName: "insightSheet.reach"
                    text: sheet.model.reachText
                    textFormat: Text.PlainText
                    font: sheet.styled("title", 0, true)
                    color: Theme.primaryText
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(320, parent.width - ring.width - parent.spacing)
                spacing: 12

                Repeater {
                    model: sheet.model.reachRows
                    delegate: Item {
                        required property int index
                        required property string title
                        required property string value

                        objectName: "insightSheet.reachRow." + index
                        width: parent.width
                        height: valueText.implicitHeight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: title + ", " + value

                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.title
                            textFormat: Text.PlainText
                            font: Theme.font("body")
                            color: Theme.secondaryText
                        }
                        Text {
                            id: valueText
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.value
                            textFormat: Text.PlainText
                            font: sheet.styled("body", 0, true)
                            color: Theme.primaryText
                        }
                    }
                }
            }
        }
    }
}
