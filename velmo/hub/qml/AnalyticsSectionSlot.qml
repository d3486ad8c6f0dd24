import QtQuick
import Velmo.Design
import Velmo.Hub

// One section's place on the analytics page: the section itself once it is
// near the window, dragged by its body, buttons included, and taking
// another's place when a drag of the page's own passes over it.
ReorderDragSlot {
    id: slot
    objectName: "analytics.section." + section
    order: page.order
    value: section

    required property string section
    required property MacAnalyticsViewModel page
    // The page's frame, whose scrolling decides when the section is made.
    required property Item frame
    // Where the slot's parent lies in the frame's scrolling content.
    property real offset: 0

    readonly property bool nearWindow: {
        const flick = frame.flickable
        const top = slot.y + slot.offset
        return top < flick.contentY + flick.height + 400 && top + height > flick.contentY - 400
    }
    property bool made: false
    // Decided once every section has its place, not while the first ones
    // are made and the rest still sit at the top.
    property bool placed: false
    function make() {
        placed = true
        if (nearWindow)
            made = true
    }
    // Made outside the binding: making a section moves those below it.
    onNearWindowChanged: if (placed && nearWindow) Qt.callLater(make)
    Component.onCompleted: Qt.callLater(make)

    implicitHeight: loader.item ? loader.item.implicitHeight : 220
    height: implicitHeight
    Accessible.description: "Drag to rearrange this analytics section"

    Behavior on y {
        // Only the moves of a drag: the page is laid out at once.
        enabled: !Theme.reduceMotion && slot.page.order.dragged !== ""
        SpringAnimation { spring: 4; damping: 0.35; epsilon: 0.5 }
    }

    Loader {
        id: loader
        width: parent.width
        active: slot.made
        sourceComponent: {
            switch (slot.section) {
            case "tracks": return tracks
            case "listeningPulse": return pulse
            case "metrics": return metrics
            case "activity": return activity
            case "artists": return artists
            case "libraryReach": return reach
            }
            return null
        }
    }

    Component { id: tracks; AnalyticsTracksSection { page: slot.page } }
    Component { id: pulse; AnalyticsPulseSection { page: slot.page } }
    Component { id: metrics; AnalyticsMetricsSection { page: slot.page } }
    Component { id: activity; AnalyticsRhythmSection { page: slot.page } }
    Component { id: artists; AnalyticsArtistsSection { page: slot.page } }
    Component { id: reach; AnalyticsReachSection { page: slot.page } }
}
