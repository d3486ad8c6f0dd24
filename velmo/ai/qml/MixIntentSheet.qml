import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AI

// The mix request sheet's content: "Done" at the top in every state; below
// it the title, the prompt and the progress with "Cancel", or the failure
// with "Try Again", or the finished mix.
Item {
    id: sheet

    required property MixIntentPresentation model

    implicitWidth: 900
    implicitHeight: 600
    Accessible.role: Accessible.Pane
    Accessible.name: sheet.model.title

    RowLayout {
        id: toolbar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        Item { Layout.fillWidth: true }
        AccentButton {
            objectName: "closeIntentMix"
            text: sheet.model.doneTitle
            onClicked: sheet.model.done()
        }
    }

    ColumnLayout {
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 30
        spacing: 18

        Item { Layout.fillHeight: true }

        Text {
            objectName: "intentMixTitle"
            Layout.fillWidth: true
            visible: !sheet.model.isReady
            text: sheet.model.title
            horizontalAlignment: Text.AlignHCenter
            font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize,
                            weight: Font.Bold })
            color: Theme.primaryText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "intentMixPrompt"
            Layout.fillWidth: true
            text: sheet.model.prompt
            horizontalAlignment: Text.AlignHCenter
            font: Theme.font("body")
            color: Theme.primaryText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // Waiting or running.
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.model.showsProgress
            spacing: 10
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: parent.visible
                Accessible.name: sheet.model.progressText
            }
            Text {
                objectName: "intentMixProgress"
                Layout.alignment: Qt.AlignHCenter
                text: sheet.model.progressText
                font: Theme.font("callout")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        BorderedButton {
            objectName: "cancelIntentMix"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.model.showsProgress
            text: sheet.model.cancelTitle
            Accessible.name: text
            onClicked: sheet.model.cancel()
        }

        // Failed or cancelled.
        Text {
            objectName: "intentMixError"
            Layout.fillWidth: true
            visible: sheet.model.showsRetry && text !== ""
            text: sheet.model.errorMessage
            horizontalAlignment: Text.AlignHCenter
            font: Theme.font("body")
            color: Theme.secondaryText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AccentButton {
            objectName: "retryIntentMix"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.model.showsRetry
            text: sheet.model.retryTitle
            onClicked: sheet.model.retry()
        }

        // The finished mix, until the AI mixes screen shows it.
        ColumnLayout {
            objectName: "intentMixReady"
            Layout.fillWidth: true
            visible: sheet.model.isReady
            spacing: 8
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "wand.and.stars"
                size: 34
                color: Theme.accent
            }
            Text {
                objectName: "intentMixReadyTitle"
                Layout.fillWidth: true
                text: sheet.model.mixTitle
                horizontalAlignment: Text.AlignHCenter
                font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize,
                                weight: Font.Bold })
                color: Theme.primaryText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "intentMixReadyVibe"
                Layout.fillWidth: true
                text: sheet.model.mixVibe
                horizontalAlignment: Text.AlignHCenter
                font: Theme.font("body")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "intentMixReadyCount"
                Layout.fillWidth: true
                text: sheet.model.trackCountText
                horizontalAlignment: Text.AlignHCenter
                font: Theme.font("callout")
                color: Theme.tertiaryText
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Item { Layout.fillHeight: true }
    }
}
