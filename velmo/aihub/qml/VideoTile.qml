import QtQuick
import QtQuick.Window
import Velmo.Design
import Velmo.Browse

// One artist's tile on the Videos screen: the video's thumbnail (else the
// accent placeholder with a play symbol) under a scrim, the artist's name and
// the caption, and the play badge. The thumbnail is decoded off the main
// thread at the tile's size and never kept in a cache. The picture covers the
// whole glass, so of the glass panel only its shadow and rim would show: the
// tile draws them as the artwork tiles do, the shadow one shared nine-patch,
// so that a grid of tiles blurs nothing per tile.
Item {
    id: tile

    property string name
    property string caption
    property string thumbnail
    readonly property real cornerRadius: 20
    signal clicked()

    readonly property bool showsImage: picture.status === Image.Ready && picture.implicitWidth > 0

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name + ", " + caption
    Accessible.onPressAction: tile.clicked()
    Keys.onSpacePressed: tile.clicked()
    Keys.onReturnPressed: tile.clicked()

    GlassPanelStyle {
        id: glass
        dark: Theme.dark
        accent: Theme.accent
        surfaceOpacity: 1
        moreTransparent: true
        interactive: true
    }

    BorderImage {
        readonly property int margin: 24
        readonly property int inset: margin + tile.cornerRadius + 4
        x: -margin
        y: -margin + 6
        width: tile.width + 2 * margin
        height: tile.height + 2 * margin
        source: "image://artworkshadow/" + tile.cornerRadius
        border { left: inset; right: inset; top: inset; bottom: inset }
        smooth: true
    }

    Image {
        id: picture
        visible: false
        asynchronous: true
        cache: false
        smooth: true
        source: tile.thumbnail
        sourceSize: Qt.size(Math.ceil(tile.width * Screen.devicePixelRatio),
                            Math.ceil(tile.height * Screen.devicePixelRatio))
    }

    // Cropped to fill and clipped to the tile's corners in one pass.
    ShaderEffect {
        width: tile.width
        height: tile.height
        readonly property variant source: picture
        readonly property size itemSize: Qt.size(width, height)
        readonly property size cropScale: {
            const imageAspect = picture.implicitWidth / Math.max(picture.implicitHeight, 1)
            const tileAspect = width / Math.max(height, 1)
            return imageAspect > tileAspect ? Qt.size(tileAspect / imageAspect, 1)
                                            : Qt.size(1, imageAspect / Math.max(tileAspect, 0.0001))
        }
        readonly property real radius: tile.cornerRadius
        readonly property real hasImage: tile.showsImage ? 1 : 0
        readonly property color fill: Qt.rgba(0, 0, 0, 0.74)
        readonly property color tintStart: "transparent"
        readonly property color tintEnd: "transparent"
        readonly property color placeholderA: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.38)
        readonly property color placeholderB: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
        readonly property color rimStart: glass.rimTopLeading
        readonly property color rimEnd: glass.rimBottomTrailing
        readonly property color border: Qt.rgba(1, 1, 1, 0.08)
        fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/artwork_tile.frag.qsb"
    }

    Icon {
        visible: !tile.showsImage
        x: (tile.width - width) / 2
        y: (tile.height - height) / 2
        name: "play.rectangle.fill"
        size: 48
        color: Qt.rgba(1, 1, 1, 0.45)
    }

    Rectangle {
        width: tile.width
        height: tile.height
        radius: tile.cornerRadius
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
        }
    }

    Column {
        x: 18
        width: tile.width - 36 - badge.width - 18
        y: tile.height - 18 - height
        spacing: 4
        Text {
            objectName: "videoTile.name"
            width: parent.width
            text: tile.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: "white"
        }
        Text {
            objectName: "videoTile.caption"
            width: parent.width
            text: tile.caption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("callout").pixelSize
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }

    Rectangle {
        id: badge
        x: tile.width - 18 - width
        y: tile.height - 18 - height
        width: 48
        height: 48
        radius: 24
        color: Theme.accent
        Icon {
            anchors.centerIn: parent
            name: "play.fill"
            size: Theme.font("title2").pixelSize
            color: "white"
        }
    }

    Rectangle {
        visible: tile.activeFocus
        width: tile.width
        height: tile.height
        radius: tile.cornerRadius
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
    }

    MouseArea {
        width: tile.width
        height: tile.height
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
