import QtQuick
import Velmo.AIHub

// The private listening analytics page: six sections in the user's order,
// each dragged by its body onto another's place; made as they scroll into
// view.
HubScreenFrame {
    id: screen
    objectName: "analytics"

    required property MacAnalyticsViewModel model

    title: "velmo lytics"
    subtitle: "Private insights stored only on this computer · drag sections to rearrange"
    spacing: 24

    Component.onCompleted: model.order.restore()

    Repeater {
        objectName: "analytics.sections"
        model: screen.model.order.order

        AnalyticsSectionSlot {
            required property string modelData
            section: modelData
            page: screen.model
            frame: screen
            width: screen.columnWidth
        }
    }

    Loader {
        objectName: "analytics.insightLoader"
        active: screen.model.insightSheet !== null
        sourceComponent: MacAnalyticsInsightSheet {
            model: screen.model.insightSheet
        }
    }
}
