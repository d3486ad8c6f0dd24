import QtQuick
import Velmo.Widgets

// A cover with its soft shadow and, below it, its fading reflection.
Item {
    id: hero

    required property string file
    required property real coverSize
    property int revision: 0
    readonly property real radius: 0.06 * coverSize

    implicitWidth: coverSize
    implicitHeight: reflection.y + reflection.height

    WidgetShadow {
        x: -2 * blurRadius
        y: -2 * blurRadius + 7
        width: hero.coverSize + 4 * blurRadius
        height: hero.coverSize + 4 * blurRadius
        cornerRadius: hero.radius
        blurRadius: 10
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    WidgetCover {
        width: hero.coverSize
        height: hero.coverSize
        cornerRadius: hero.radius
        strokeOpacity: 0.12
        file: hero.file
        revision: hero.revision
    }
    WidgetCover {
        id: reflection
        y: hero.coverSize + 2
        width: hero.coverSize
        height: 0.42 * hero.coverSize
        reflection: true
        coverSide: hero.coverSize
        cornerRadius: hero.radius
        opacity: 0.6
        file: hero.file
        revision: hero.revision
    }
}
