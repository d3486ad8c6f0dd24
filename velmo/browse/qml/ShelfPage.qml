import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.Design
import Velmo.Browse

// The Shelf: album covers in perspective around the focused one, the
// navigator, the focused album with its actions, the quick actions and the
// Recently Added albums, scrolling under the persistent header. Left and
// right step through the covers while the page has the keyboard focus.
FocusScope {
    id: page

    required property ShelfPageModel model
    property Item headerAccessory: null
    property Item backdrop: null
    readonly property Flickable content: content
    readonly property Item stage: stage

    signal albumMenuRequested(string albumKey)

    focus: true
    Keys.onLeftPressed: page.model.step(-1)
    Keys.onRightPressed: page.model.step(1)
    Component.onCompleted: {
        page.model.appear()
        // The keys step the shelf unless something else already has them.
        if (!Window.activeFocusItem)
            page.forceActiveFocus()
    }
    Component.onDestruction: page.model.disappear()

    // First in reading order, drawn over the content.
    PersistentHeader {
        objectName: "persistentHeader"
        z: 1
        flickable: content
        backdrop: page.backdrop
        title: "Shelf"
        subtitle: "Your collection, close at hand."
        headerAccessory: page.headerAccessory
    }

    Flickable {
        id: content
        objectName: "libraryPage.content"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            Accessible.name: "Scroll the Shelf"
        }
        // The page starts under the header, which makes its room as the top margin.
        onTopMarginChanged: if (contentY <= 0) contentY = -topMargin

        Column {
            id: column
            x: 36
            width: content.width - 72
            spacing: 48

            // The stage, the navigator and the focused album.
            Column {
                width: parent.width
                spacing: 24

                Item {
                    id: stage
                    objectName: "shelf.stage"
                    width: parent.width
                    // On a short window the covers shrink so that the focused
                    // album and its buttons show without scrolling.
                    height: page.model.fittedStageHeight(page.height, content.topMargin + navigator.height
                        + focusedAlbum.height + 2 * parent.spacing + 16)
                    clip: true
                    onWidthChanged: page.model.setStageSize(width, height)
                    onHeightChanged: page.model.setStageSize(width, height)
                    Component.onCompleted: page.model.setStageSize(width, height)

                    ContentUnavailable {
                        objectName: "shelf.empty"
                        anchors.centerIn: parent
                        width: parent.width
                        visible: page.model.albumCount === 0
                        symbol: "magnifyingglass"
                        title: "No albums found"
                    }

                    // One cover: its artwork flattened into one layer, turned in
                    // perspective around its centre, darkened and faded by its
                    // distance from the centre and towards the stage's edges.
                    Repeater {
                        model: page.model.covers
                        delegate: Item {
                            id: cover

                            required property int albumIndex
                            required property string albumKey
                            required property string title
                            required property string artworkKey
                            required property bool motionAllowed
                            required property bool playing
                            required property bool hidden
                            required property real brightness
                            required property real coverOpacity
                            required property real offsetX
                            required property real stackOrder
                            required property matrix4x4 coverTransform

                            // Room for the cover's shadow inside its layer.
                            readonly property real margin: 32
                            readonly property real side: page.model.coverSide
                            readonly property matrix4x4 drawn: Qt.matrix4x4(1, 0, 0, margin, 0, 1, 0, margin, 0, 0, 1, 0, 0, 0, 0, 1)
                                .times(coverTransform)
                                .times(Qt.matrix4x4(1, 0, 0, -margin, 0, 1, 0, -margin, 0, 0, 1, 0, 0, 0, 0, 1))

                            objectName: "shelf.cover." + albumIndex
                            width: side + 2 * margin
                            height: side + 2 * margin
                            x: (stage.width - width) / 2 + offsetX
                            y: (stage.height - height) / 2
                            z: stackOrder
                            visible: !hidden && side > 0
                            opacity: coverOpacity
                            transform: Matrix4x4 { matrix: cover.drawn }

                            layer.enabled: true
                            layer.smooth: true
                            layer.effect: ShaderEffect {
                                readonly property real brightness: cover.brightness
                                // From the layer's points to the stage's.
                                readonly property matrix4x4 toStage: Qt.matrix4x4(1, 0, 0, cover.x, 0, 1, 0, cover.y, 0, 0, 1, 0, 0, 0, 0, 1)
                                    .times(cover.drawn)
                                readonly property size itemSize: Qt.size(cover.width, cover.height)
                                readonly property real stageWidth: stage.width
                                fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/shelf_cover.frag.qsb"
                            }

                            AnimatedArtwork {
                                objectName: "shelf.artwork." + cover.albumIndex
                                x: cover.margin
                                y: cover.margin
                                width: cover.side
                                height: cover.side
                                artworkKey: cover.artworkKey
                                motionAllowed: cover.motionAllowed
                                isPlaying: cover.playing

                                ArtworkView {
                                    anchors.fill: parent
                                    artworkKey: cover.artworkKey
                                    seed: cover.albumKey
                                    monogramSource: cover.title
                                    cornerRadius: 20
                                }
                            }

                            // A right click opens the album's menu and moves nothing.
                            MouseArea {
                                x: cover.margin
                                y: cover.margin
                                width: cover.side
                                height: cover.side
                                acceptedButtons: Qt.RightButton
                                onPressed: page.albumMenuRequested(cover.albumKey)
                            }
                        }
                    }

                    // Left-button drags and clicks; right clicks reach the covers.
                    MouseArea {
                        objectName: "shelf.gesture"
                        anchors.fill: parent
                        z: 1000
                        acceptedButtons: Qt.LeftButton
                        preventStealing: true
                        onPressed: (mouse) => {
                            page.forceActiveFocus()
                            page.model.press(Qt.point(mouse.x, mouse.y))
                        }
                        onPositionChanged: (mouse) => page.model.move(Qt.point(mouse.x, mouse.y))
                        onReleased: (mouse) => page.model.release(Qt.point(mouse.x, mouse.y))
                        onCanceled: page.model.release(Qt.point(mouseX, mouseY))
                    }

                    // The glide's ticker: only while the row glides.
                    FrameAnimation {
                        running: page.model.gliding
                        onTriggered: page.model.advanceGlide()
                    }
                }

                Row {
                    id: navigator
                    objectName: "shelf.navigator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.model.showsNavigator
                    spacing: 16

                    BorderedButton {
                        objectName: "shelf.previous"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        symbol: "chevron.left"
                        help: "Previous album"
                        enabled: page.model.canStepBack
                        focusPolicy: Qt.NoFocus
                        onClicked: page.model.step(-1)
                    }
                    Text {
                        objectName: "shelf.counter"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(54, implicitWidth)
                        horizontalAlignment: Text.AlignHCenter
                        text: page.model.counterText
                        textFormat: Text.PlainText
                        font: Theme.font("caption", true)
                        color: Theme.secondaryText
                    }
                    BorderedButton {
                        objectName: "shelf.next"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        symbol: "chevron.right"
                        help: "Next album"
                        enabled: page.model.canStepForward
                        focusPolicy: Qt.NoFocus
                        onClicked: page.model.step(1)
                    }
                }

                Column {
                    id: focusedAlbum
                    objectName: "shelf.focused"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.model.hasFocusedAlbum
                    spacing: 16

                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(620, column.width)
                        spacing: 8
                        Text {
                            objectName: "shelf.focusedTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: page.model.focusedTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("title2").pixelSize
                            font.bold: true
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "shelf.focusedDetail"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: page.model.focusedDetail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.font("title3")
                            color: Theme.secondaryText
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        AccentButton {
                            objectName: "shelf.play"
                            height: 34
                            text: "Play"
                            symbol: "play.fill"
                            size: 14
                            onClicked: page.model.playFocused()
                        }
                        BorderedButton {
                            objectName: "shelf.viewAlbum"
                            height: 34
                            text: "View Album"
                            symbol: "list.bullet"
                            size: 14
                            onClicked: page.model.viewFocused()
                        }
                        BorderedButton {
                            objectName: "shelf.send"
                            height: 34
                            width: 40
                            visible: page.model.canSend
                            symbol: "iphone.and.arrow.forward"
                            size: 14
                            help: "Send album to Velmo for iPhone"
                            onClicked: page.model.sendFocused()
                        }
                    }
                }
            }

            // The quick actions and Recently Added.
            Column {
                width: parent.width
                spacing: 22

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    ShelfCompactAction {
                        objectName: "shelf.shuffle"
                        text: "Shuffle"
                        symbol: "shuffle"
                        tint: Theme.accent
                        onClicked: page.model.shuffle()
                    }
                    ShelfCompactAction {
                        objectName: "shelf.addMusic"
                        text: "Add Music"
                        symbol: "plus"
                        tint: Theme.accentColor("jade", Theme.dark)
                        onClicked: page.model.addMusic()
                    }
                    ShelfCompactAction {
                        objectName: "shelf.sendAction"
                        visible: page.model.canSend && page.model.hasFocusedAlbum
                        text: "Send to Velmo for iPhone"
                        symbol: "iphone.and.arrow.forward"
                        tint: Theme.accentColor("coral", Theme.dark)
                        onClicked: page.model.sendFocused()
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.primaryText
                    opacity: 0.45 * 0.25
                }

                Column {
                    id: recent
                    width: parent.width
                    spacing: 18

                    readonly property real columnSpacing: 24
                    readonly property real tileWidth: BrowseStyle.gridCellWidth(width, 170, 220, columnSpacing)
                    readonly property int columns: BrowseStyle.gridColumnCount(width, 170, 220, columnSpacing)

                    Text {
                        text: "Recently Added"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title2").pixelSize
                        font.bold: true
                        color: Theme.primaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Grid {
                        objectName: "shelf.recentlyAdded"
                        anchors.horizontalCenter: parent.horizontalCenter
                        columns: Math.max(1, recent.columns)
                        columnSpacing: recent.columnSpacing
                        rowSpacing: 28
                        Repeater {
                            model: page.model.recentlyAdded
                            delegate: AlbumTile {
                                objectName: "shelf.recent." + title
                                width: recent.tileWidth
                                selected: false
                                onActivated: page.model.openAlbum(albumKey)
                                onMenuRequested: page.albumMenuRequested(albumKey)
                            }
                        }
                    }
                }
            }
        }
    }
}
