import QtQuick
import Velmo.Design

// The full-window backdrop: gradient, paper grain, record grooves and the
// accent's glow, following the theme. Takes no pointer events and is hidden
// from accessibility.
VinylCanvas {
    dark: Theme.dark
    accent: Theme.accent
    enabled: false
    Accessible.ignored: true
}
