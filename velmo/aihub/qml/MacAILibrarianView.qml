import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// The AI librarian: inside the AI gate, the question field with its Ask
// button, the starters until a first answer, the progress while a question
// is answered, the error line and the latest reply. Every rule and text is
// the model's.
HubScreenFrame {
    id: screen
    objectName: "aiLibrarian"

    required property MacAILibrarianViewModel model

    title: model.headerTitle
    subtitle: model.headerSubtitle
    spacing: 22
    maximumWidth: 1120

    MacAIGate {
        objectName: "aiLibrarian.gate"
        model: screen.model.gate
        content: Column {
            objectName: "aiLibrarian.content"
            spacing: 22

            Row {
                id: questionRow
                width: parent.width
                spacing: 12

                GlassPanel {
                    id: fieldPanel
                    anchors.bottom: parent.bottom
                    width: parent.width - ask.width - parent.spacing
                    height: Math.min(field.implicitHeight, field.fourLines)
                    cornerRadius: 16
                    interactive: true
                    surfaceOpacity: 1

                    Flickable {
                        anchors.fill: parent
                        clip: true
                        contentWidth: width
                        contentHeight: field.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds

                        TextArea.flickable: TextArea {
                            id: field
                            objectName: "aiLibrarian.question"
                            // Four lines and the padding: the field grows no taller.
                            readonly property real fourLines: 4 * fontMetrics.lineSpacing + topPadding + bottomPadding
                            padding: 14
                            text: screen.model.question
                            placeholderText: "Ask for deep cuts, overlooked albums, listening patterns\u2026"
                            placeholderTextColor: Theme.tertiaryText
                            wrapMode: TextEdit.Wrap
                            selectByMouse: true
                            font: Theme.font("body")
                            color: Theme.primaryText
                            selectionColor: Theme.accent
                            background: null
                            Accessible.name: "Question"
                            onTextChanged: screen.model.question = text
                            onActiveFocusChanged: screen.model.questionFocused = activeFocus
                            // Return asks; with a modifier it starts a new line.
                            function submit(event) {
                                if ((event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier) {
                                    event.accepted = false
                                    return
                                }
                                screen.model.ask()
                            }
                            Keys.onReturnPressed: (event) => submit(event)
                            Keys.onEnterPressed: (event) => submit(event)

                            FontMetrics {
                                id: fontMetrics
                                font: field.font
                            }
                            Connections {
                                target: screen.model
                                function onQuestionFocusedChanged() {
                                    if (screen.model.questionFocused && !field.activeFocus)
                                        field.forceActiveFocus()
                                }
                            }
                        }
                    }
                }
                AccentButton {
                    id: ask
                    objectName: "aiLibrarian.ask"
                    anchors.bottom: parent.bottom
                    text: "Ask"
                    enabled: screen.model.canAsk
                    onClicked: screen.model.ask()
                }
            }

            Column {
                objectName: "aiLibrarian.starters"
                visible: screen.model.startersShown
                width: parent.width
                spacing: 12

                Text {
                    text: "Ask something"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.accent
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Grid {
                    id: starterGrid
                    width: parent.width
                    columns: Math.max(1, Math.floor((width + columnSpacing) / (320 + columnSpacing)))
                    columnSpacing: 12
                    rowSpacing: 12
                    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

                    Repeater {
                        model: screen.model.starters
                        delegate: LibrarianStarterCard {
                            required property int index
                            objectName: "aiLibrarian.starter." + index
                            width: starterGrid.cellWidth
                            onClicked: screen.model.useStarter(index)
                        }
                    }
                }
            }

            Row {
                objectName: "aiLibrarian.progress"
                visible: screen.model.working
                spacing: 10
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: screen.model.working
                    width: 20
                    height: 20
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.model.progressText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
            }

            Text {
                objectName: "aiLibrarian.error"
                visible: screen.model.errorShown
                width: parent.width
                text: screen.model.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("body").pixelSize
                color: "#e5484d"
            }

            LibrarianReplyPanel {
                visible: screen.model.replyShown
                width: parent.width
                model: screen.model
            }
        }
    }
}
