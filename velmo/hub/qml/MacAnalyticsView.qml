import QtQuick
import Velmo.Hub
import Velmo.AIHub
import Velmo.Design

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

    // Each section is made once and keeps its place in the user's order, so
    // a drag moves it rather than making the page anew.
    Item {
        id: stack
        objectName: "analytics.sections"
        width: screen.columnWidth
        height: {
            let total = -screen.spacing
            for (let i = 0; i < sections.count; ++i) {
                const item = sections.itemAt(i)
                total += (item ? item.height : 0) + screen.spacing
            }
            return Math.max(0, total)
        }

        // Where a section begins: below those before it in the order.
        function placeOf(section) {
            let top = 0
            for (const other of screen.model.order.order) {
                if (other === section)
                    return top
                const item = sections.itemAt(screen.model.sections.indexOf(other))
                top += (item ? item.height : 0) + screen.spacing
            }
            return top
        }

        Repeater {
            id: sections
            model: screen.model.sections

            AnalyticsSectionSlot {
                required property string modelData
                section: modelData
                page: screen.model
                frame: screen
                offset: stack.y + screen.topPadding
                width: stack.width
                y: sections.count, stack.placeOf(section)
            }
        }
    }

    // The open insight's details, over the page while the model holds them.
    Loader {
        objectName: "analytics.insightLoader"
        readonly property MacAnalyticsInsightViewModel sheet: screen.model.insightSheet
        onSheetChanged: {
            if (sheet)
                setSource("MacAnalyticsInsightSheet.qml", { "model": sheet })
            else
                source = ""
        }
    }
}
