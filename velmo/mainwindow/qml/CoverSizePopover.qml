import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.MainWindow

// The Shelf's cover size, below its toolbar button: the percentage, a slider
// from 0.65 to 1.6 without steps that stores every move, and Reset. Open
// while the model says so; a click outside closes it.
Popup {
    id: popover
    objectName: "coverSize.popover"

    required property MainWindowView view

    y: parent ? parent.height + 6 : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    width: 290
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    visible: false

    Component.onCompleted: {
        if (view.model.showingCoverSizeControl)
            open()
    }
    onClosed: view.model.showingCoverSizeControl = false

    Connections {
        target: popover.view.model
        function onShowingCoverSizeControlChanged() {
            if (popover.view.model.showingCoverSizeControl)
                popover.open()
            else
                popover.close()
        }
    }

    background: Rectangle {
        radius: 12
        color: Theme.controlWindow
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
    }

    contentItem: Column {
        objectName: "coverSize.content"
        spacing: 12
        Accessible.role: Accessible.Grouping
        Accessible.name: "Shelf Cover Size"
        Accessible.description: popover.view.coverSpokenPercent

        Item {
            width: parent.width
            height: heading.implicitHeight

            Row {
                id: heading
                spacing: 6

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "rectangle.expand.vertical"
                    size: 15
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Cover Size"
                    font: Theme.font("headline")
                    color: Theme.primaryText
                    textFormat: Text.PlainText
                }
            }

            Text {
                objectName: "coverSize.percent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: popover.view.coverPercentText
                font: Theme.font("caption", true)
                color: Theme.secondaryText
                textFormat: Text.PlainText
            }
        }

        Row {
            width: parent.width
            spacing: 10

            Icon {
                id: small
                anchors.verticalCenter: parent.verticalCenter
                name: "photo"
                size: 12
                color: Theme.secondaryText
            }

            Slider {
                id: slider
                objectName: "mac.shelf.coverSizeSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - small.width - large.width - 20
                from: popover.view.coverScaleMinimum
                to: popover.view.coverScaleMaximum
                stepSize: 0
                live: true
                Accessible.name: "Cover Size"
                Component.onCompleted: value = popover.view.coverScale
                onMoved: popover.view.coverScale = value

                handle: CoverSizeKnob {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + (slider.availableHeight - height) / 2
                }

                Connections {
                    target: popover.view
                    function onCoverScaleChanged() {
                        if (popover.view.coverKnobFollows(slider.value))
                            slider.value = popover.view.coverScale
                    }
                }
            }

            Icon {
                id: large
                anchors.verticalCenter: parent.verticalCenter
                name: "photo"
                size: 20
                color: Theme.secondaryText
            }
        }

        Item {
            width: parent.width
            height: reset.implicitHeight

            Text {
                anchors.left: parent.left
                anchors.right: reset.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Applies to Shelf and is saved automatically."
                font: Theme.font("caption")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
            }

            BorderedButton {
                id: reset
                objectName: "coverSize.reset"
                anchors.right: parent.right
                text: "Reset"
                enabled: popover.view.coverResetEnabled
                Accessible.name: text
                onClicked: popover.view.resetCoverSize()
            }
        }
    }
}
