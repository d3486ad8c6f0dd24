import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.ArtworkMotion
import Velmo.AIHub

// The AI mixes screen: inside the AI gate, the composer, the progress and
// error cards, the result, the suggestions and the saved AI mixes (only the
// progress, error and result for a finished mix handed in). Every rule and
// text is the model's; leaving the screen cancels its operation.
HubScreenFrame {
    id: screen
    objectName: "aiMixes"

    required property MacAIMixesViewModel model

    title: model.headerTitle
    subtitle: model.headerSubtitle
    spacing: 22

    Component.onDestruction: screen.model.disappear()

    MacAIGate {
        objectName: "aiMixes.gate"
        model: screen.model.gate
        content: Column {
            objectName: "aiMixes.content"
            spacing: 22

            GlassPanel {
                objectName: "aiMixes.composer"
                visible: !screen.model.isIntentResult
                width: parent.width
                height: composer.implicitHeight + 40
                cornerRadius: 22
                surfaceOpacity: 0.68
                moreTransparent: true

                Column {
                    id: composer
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14

                    Text {
                        text: "Create your own mix"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title2").pixelSize
                        font.weight: Font.Bold
                        color: Theme.primaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    GlassPanel {
                        width: parent.width
                        // Two to five lines.
                        height: Math.min(Math.max(promptField.implicitHeight, promptMetrics.height * 2 + 28),
                                         promptMetrics.height * 5 + 28)
                        cornerRadius: 16
                        interactive: true
                        surfaceOpacity: 1
                        TextMetrics {
                            id: promptMetrics
                            font: Theme.font("body")
                            text: "Mg"
                        }
                        TextArea {
                            id: promptField
                            objectName: "aiMixes.prompt"
                            anchors.fill: parent
                            padding: 14
                            text: screen.model.prompt
                            placeholderText: "Describe a mood, moment, era, energy arc or exact artist\u2026"
                            placeholderTextColor: Theme.tertiaryText
                            wrapMode: TextEdit.Wrap
                            selectByMouse: true
                            font: Theme.font("body")
                            color: Theme.primaryText
                            selectionColor: Theme.accent
                            background: null
                            Accessible.name: "Mix description"
                            onTextChanged: screen.model.prompt = text
                        }
                    }
                    Row {
                        spacing: 14

                        Row {
                            objectName: "aiMixes.discovery"
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Accessible.role: Accessible.PageTabList
                            Accessible.name: "Discovery"
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Discovery"
                                textFormat: Text.PlainText
                                font: Theme.font("body")
                                color: Theme.primaryText
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: segments.implicitWidth + 4
                                height: 28
                                radius: 7
                                color: Qt.rgba(0.5, 0.5, 0.5, 0.16)
                                Row {
                                    id: segments
                                    x: 2
                                    y: 2
                                    Repeater {
                                        model: screen.model.adventureTitles
                                        delegate: AbstractButton {
                                            id: segment
                                            required property int index
                                            required property string modelData
                                            readonly property bool selected: screen.model.adventure === index
                                            objectName: "aiMixes.discovery." + index
                                            width: label.implicitWidth + 24
                                            height: 24
                                            Accessible.role: Accessible.PageTab
                                            Accessible.name: modelData
                                            Accessible.checked: selected
                                            onClicked: screen.model.adventure = index
                                            background: Rectangle {
                                                radius: 5
                                                color: segment.selected ? Theme.accent : "transparent"
                                                border.width: segment.visualFocus ? 2 : 0
                                                border.color: Theme.accent
                                            }
                                            contentItem: Text {
                                                id: label
                                                text: segment.modelData
                                                textFormat: Text.PlainText
                                                horizontalAlignment: Text.AlignHCenter
                                                verticalAlignment: Text.AlignVCenter
                                                font: Theme.font("callout")
                                                color: segment.selected ? "white" : Theme.primaryText
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Row {
                            objectName: "aiMixes.stepper"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 170
                            spacing: 6
                            Text {
                                objectName: "aiMixes.count"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - less.width - more.width - 2 * parent.spacing
                                text: screen.model.countText
                                textFormat: Text.PlainText
                                font: Theme.font("body")
                                color: Theme.primaryText
                            }
                            BorderedButton {
                                id: less
                                objectName: "aiMixes.fewer"
                                symbol: "minus"
                                help: "Fewer songs"
                                enabled: screen.model.targetCount > 10
                                onClicked: screen.model.targetCount = screen.model.targetCount - 5
                            }
                            BorderedButton {
                                id: more
                                objectName: "aiMixes.more"
                                symbol: "plus"
                                help: "More songs"
                                enabled: screen.model.targetCount < 50
                                onClicked: screen.model.targetCount = screen.model.targetCount + 5
                            }
                        }

                        AccentButton {
                            objectName: "aiMixes.create"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Create Mix"
                            symbol: "wand.and.stars"
                            enabled: screen.model.canCreate
                            onClicked: screen.model.createMix()
                        }
                    }
                }
            }

            GlassPanel {
                objectName: "aiMixes.progress"
                visible: screen.model.working
                width: parent.width
                height: progressRow.implicitHeight + 36
                cornerRadius: 18
                surfaceOpacity: 1
                moreTransparent: true
                Row {
                    id: progressRow
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 12
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        running: screen.model.working
                        width: 22
                        height: 22
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x
                        Text {
                            objectName: "aiMixes.progressText"
                            width: parent.width
                            text: screen.model.progressText
                            textFormat: Text.PlainText
                            font: Theme.font("headline")
                            color: Theme.primaryText
                        }
                        Text {
                            width: parent.width
                            text: "The returned track numbers will be ownership-checked, deduplicated and sequenced locally."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.font("caption")
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            GlassPanel {
                objectName: "aiMixes.error"
                visible: screen.model.errorShown
                width: parent.width
                height: errorRow.implicitHeight + 32
                cornerRadius: 16
                surfaceOpacity: 1
                moreTransparent: true
                Row {
                    id: errorRow
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle.fill"
                        size: 15
                        color: "#e5484d"
                    }
                    Text {
                        objectName: "aiMixes.errorText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x
                        text: screen.model.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("body")
                        color: "#e5484d"
                    }
                }
            }

            AIMixResultCard {
                visible: screen.model.hasResult
                width: parent.width
                model: screen.model
            }

            Column {
                objectName: "aiMixes.suggestions"
                visible: !screen.model.isIntentResult
                width: parent.width
                spacing: 12
                Text {
                    text: "Try your suggestions"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Grid {
                    id: suggestionGrid
                    width: parent.width
                    columns: Math.max(1, Math.floor((width + columnSpacing) / (400 + columnSpacing)))
                    columnSpacing: 16
                    rowSpacing: 16
                    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
                    Repeater {
                        model: screen.model.suggestions
                        delegate: AIMixSuggestionCard {
                            required property int index
                            objectName: "aiMixes.suggestion." + index
                            width: suggestionGrid.cellWidth
                            enabled: !screen.model.working
                            onClicked: screen.model.useSuggestion(index)
                        }
                    }
                }
            }

            Column {
                objectName: "aiMixes.saved"
                visible: !screen.model.isIntentResult && screen.model.savedMixes.count > 0
                width: parent.width
                spacing: 10
                Text {
                    text: "Saved AI Mixes"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: screen.model.savedMixes
                    delegate: AIMixSavedCard {
                        width: parent.width
                        screenModel: screen.model
                    }
                }
                GenerateCoverButton {
                    // The saved cards' one flow; each card's button starts it.
                    sheet: screen.model.savedCoverSheet
                    showsButton: false
                }
            }
        }
    }
}
