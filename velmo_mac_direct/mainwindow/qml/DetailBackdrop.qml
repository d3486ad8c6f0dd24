import QtQuick

// The detail page's backdrop, cross-faded in 0.24 s whenever its id changes.
// "vinyl" is the window's own vinyl field, which shows through; album and
// playlist backdrops come with their pages and show the same field until then.
Item {
    id: backdrop

    required property string backdropID
    property string frontID: backdropID
    property string backID: ""

    Accessible.ignored: true

    onBackdropIDChanged: {
        backID = frontID
        frontID = backdropID
        fade.restart()
    }

    function layerFor(id) {
        return null
    }

    Loader {
        anchors.fill: parent
        sourceComponent: backdrop.layerFor(backdrop.backID)
        opacity: 1 - front.opacity
        visible: opacity > 0
    }

    Loader {
        id: front
        anchors.fill: parent
        sourceComponent: backdrop.layerFor(backdrop.frontID)
    }

    NumberAnimation {
        id: fade
        target: front
        property: "opacity"
        from: 0
        to: 1
        duration: 240
        easing.type: Easing.InOutQuad
    }
}
