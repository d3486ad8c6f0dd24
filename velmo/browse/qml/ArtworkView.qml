import QtQuick
import QtQuick.Window
import Velmo.Design
import Velmo.Browse

// The artwork tile: the cover of `artworkKey` filling the tile, or a glass
// placeholder with the seed's gradient and a monogram meaning "no artwork".
// While a cover decodes only the glass shows. One shader pass clips and
// borders the tile; the shadow is one shared blurred image, so a grid tile
// has no offscreen layer of its own.
Item {
    id: tile

    property string artworkKey
    property string seed
    property string monogramSource
    property real cornerRadius: 0
    property real borderOpacity: 0.12
    property bool shadowed: true

    readonly property bool showsImage: cover.status === Image.Ready && cover.implicitWidth > 0
    readonly property bool decoding: artworkKey !== "" && cover.status === Image.Loading
    readonly property bool showsMonogram: !showsImage && !decoding
    readonly property int decodeEdge: BrowseStyle.decodeEdge(width, height, Screen.devicePixelRatio)

    Accessible.ignored: true

    GlassPanelStyle {
        id: glass
        dark: Theme.dark
        accent: Theme.accent
        surfaceOpacity: 0.78
        moreTransparent: true
    }

    BorderImage {
        readonly property int margin: 24
        readonly property int inset: margin + Math.ceil(Math.min(tile.cornerRadius, 64)) + 4
        visible: tile.shadowed && tile.width > 0 && tile.height > 0
        x: -margin
        y: -margin + 6
        width: tile.width + 2 * margin
        height: tile.height + 2 * margin
        source: visible ? "image://artworkshadow/" + Math.ceil(Math.min(tile.cornerRadius, 64)) : ""
        border { left: inset; right: inset; top: inset; bottom: inset }
        smooth: true
        // Glass lets some of its shadow through.
        opacity: tile.showsImage ? 1 : 0.5
    }

    Image {
        id: cover
        visible: false
        asynchronous: true
        cache: false
        smooth: true
        source: tile.artworkKey === "" || tile.decodeEdge <= 0 ? "" : "image://artwork/" + tile.artworkKey
        sourceSize: Qt.size(tile.decodeEdge, tile.decodeEdge)
    }

    ShaderEffect {
        anchors.fill: parent
        readonly property variant source: cover
        readonly property size itemSize: Qt.size(width, height)
        readonly property size cropScale: {
            const imageAspect = cover.implicitWidth / Math.max(cover.implicitHeight, 1)
            const tileAspect = width / Math.max(height, 1)
            return imageAspect > tileAspect ? Qt.size(tileAspect / imageAspect, 1)
                                            : Qt.size(1, imageAspect / Math.max(tileAspect, 0.0001))
        }
        readonly property real radius: tile.cornerRadius
        readonly property real hasImage: tile.showsImage ? 1 : 0
        readonly property color fill: glass.fill
        readonly property color tintStart: glass.tintTopLeading
        readonly property color tintEnd: glass.tintBottomTrailing
        readonly property color placeholderA: tile.decoding ? "transparent"
                                                            : tile.faded(BrowseStyle.placeholderColorA(tile.seed), 0.3)
        readonly property color placeholderB: tile.decoding ? "transparent"
                                                            : tile.faded(BrowseStyle.placeholderColorB(tile.seed), 0.12)
        readonly property color rimStart: glass.rimTopLeading
        readonly property color rimEnd: glass.rimBottomTrailing
        readonly property color border: tile.faded(Theme.primaryText, tile.borderOpacity)
        fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/artwork_tile.frag.qsb"
    }

    // The monogram keeps its size on small tiles; the tile cuts it off.
    Item {
        anchors.fill: parent
        clip: true
        visible: tile.showsMonogram

        Text {
            anchors.centerIn: parent
            text: BrowseStyle.monogram(tile.monogramSource)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 64
            font.bold: true
            color: tile.faded(Theme.primaryText, 0.2)
        }
    }

    function faded(colour, opacity) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }
}
