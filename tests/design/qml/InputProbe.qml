import QtQuick
import QtQuick.Controls
import Velmo.Design

// A text field, a button and a slider that report to a view-model, and a
// button nobody named.
Item {
    id: probe
    required property QtObject model
    width: 420
    height: 260

    Column {
        x: 20
        y: 20
        spacing: 16

        TextField {
            objectName: "field"
            width: 240
            Accessible.name: "Name"
            onTextEdited: probe.model.text = text
        }
        Button {
            objectName: "button"
            text: "Add"
            onClicked: probe.model.clicks += 1
        }
        Slider {
            objectName: "slider"
            width: 300
            from: 0
            to: 1
            Accessible.name: "Level"
            onMoved: probe.model.level = value
        }
        Button {
            objectName: "unnamed"
            width: 40
            contentItem: Icon {
                name: probe.model.symbol
            }
        }
    }
}
