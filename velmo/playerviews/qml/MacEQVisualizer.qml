import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The equalizer pulse: `barCount` capsules in the accent, 4 wide and 3
// apart, centred on the row's middle line, as high as the row at their
// peak. Hidden, it keeps its place; it is never read out. It stands still
// while its window is hidden or minimised.
Item {
    id: root

    property int barCount: 7
    property bool isPlaying: false
    // The "nowplaying.eqVisualizer" setting.
    property bool shown: true
    readonly property bool animating: pulse.animating

    implicitWidth: pulse.rowWidth
    implicitHeight: 22
    width: implicitWidth
    opacity: shown ? 1 : 0
    Accessible.ignored: true

    EqualizerPulse {
        id: pulse
        barCount: root.barCount
        barHeight: root.height
        isPlaying: root.isPlaying
        shown: root.shown && root.visible && root.OnScreen.showing
        reduceMotion: Theme.reduceMotion
    }

    Row {
        anchors.fill: parent
        spacing: 3

        Repeater {
            model: pulse.barCount

            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: pulse.heights.length > index ? pulse.heights[index] : 0
                radius: 2
                color: Theme.accent
            }
        }
    }
}
