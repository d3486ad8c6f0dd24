import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.Design
import Velmo.PlayerViews

// A thin slider of the player views. It follows `source` until the user
// holds it, a pixel of its track at a time, and reports only the user's
// moves (`moved`): a value that changes by itself never acts.
Slider {
    id: slider

    property real source: 0

    from: 0
    stepSize: 0
    live: true
    implicitHeight: 18
    focusPolicy: Qt.StrongFocus

    PixelSnappedValue {
        id: snapped
        source: slider.source
        from: slider.from
        to: slider.to
        pixels: slider.availableWidth * Screen.devicePixelRatio
    }

    Binding on value {
        value: snapped.value
        when: !slider.pressed
        restoreMode: Binding.RestoreNone
    }

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.14)

        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: Theme.accent
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: 12
        height: 12
        radius: 6
        color: Theme.dark ? "#e9ebef" : "white"
        border.width: slider.visualFocus ? 2 : 1
        border.color: slider.visualFocus ? Theme.accent : (Theme.dark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0, 0, 0, 0.22))
    }
}
