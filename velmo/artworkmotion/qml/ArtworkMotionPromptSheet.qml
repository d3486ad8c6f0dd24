import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.ArtworkMotion

// The "Describe animation" sheet's content: the description, its examples
// and privacy note, the count against the limit, "Cancel" and "Animate".
// The host frames it and closes it on `closeRequested`.
Item {
    id: sheet
    objectName: "artworkMotionPromptSheet"

    required property ArtworkMotionPromptEditor editor
    signal closeRequested()

    // At least 440 × 430 with the frame's padding.
    implicitWidth: 440 - 52
    implicitHeight: Math.max(430 - 52, layout.implicitHeight)

    readonly property color errorColor: Theme.dark ? "#ff453a" : "#ff3b30"

    Component.onCompleted: {
        editor.load()
        field.forceActiveFocus()
    }

    Connections {
        target: sheet.editor
        function onDismissRequested() { sheet.closeRequested() }
    }

    component Footnote: Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("footnote")
        color: Theme.secondaryText
    }

    Column {
        id: layout
        width: parent.width
        spacing: 12

        Text {
            objectName: "artworkMotionPromptSheet.title"
            width: parent.width
            text: "Describe animation"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.bold: true
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            width: parent.width
            text: "How should this artwork move?"
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.primaryText
        }

        ScrollView {
            id: scroller
            width: parent.width
            height: 120
            background: Rectangle {
                radius: 6
                color: Theme.controlBase
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.accent
                                                : (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.18))
            }
            TextArea {
                id: field
                objectName: "artwork.motion.direction"
                text: sheet.editor.direction
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                font: Theme.font("body")
                color: Theme.primaryText
                selectionColor: Theme.accent
                background: null
                Accessible.name: "Animation instructions"
                onTextChanged: sheet.editor.direction = text
            }
        }

        Footnote {
            text: "For example: Make the bird’s wings flutter, or make the fist strike downward."
        }
        Footnote {
            text: "Animations move details already in the image; they cannot create new poses."
        }
        Footnote {
            topPadding: 6
            text: "A reduced copy of your cover and your instructions are sent to Google Gemini. Your current animation stays saved until a replacement is ready."
        }
        Text {
            objectName: "artworkMotionPromptSheet.count"
            width: parent.width
            text: sheet.editor.countText
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: sheet.editor.overLimit ? sheet.errorColor : Theme.secondaryText
        }

        Item {
            width: parent.width
            height: buttons.implicitHeight + 8

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10
                BorderedButton {
                    objectName: "artworkMotionPromptSheet.cancel"
                    text: "Cancel"
                    onClicked: sheet.closeRequested()
                }
                AccentButton {
                    objectName: "artwork.motion.submitDirection"
                    text: "Animate"
                    enabled: sheet.editor.canSubmit
                    onClicked: sheet.editor.submit()
                }
            }
        }
    }
}
