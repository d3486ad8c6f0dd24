import QtQuick
import QtQuick.Controls

// A gain from -12 to +12 dB in whole steps; it reports only the user's moves.
Slider {
    id: slider
    signal userMoved(real value)
    from: -12
    to: 12
    stepSize: 1
    snapMode: Slider.SnapAlways
    onMoved: slider.userMoved(value)
}
