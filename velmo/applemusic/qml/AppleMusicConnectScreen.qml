import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AppleMusic

// Shown while Apple Music may not be used: why, and the one way on.
Column {
    id: screen
    objectName: "appleMusicConnect"

    required property MacAppleMusicView model

    spacing: 16

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "music.note"
        size: 44
        font.weight: Font.Medium
        color: Theme.accent
    }
    Text {
        objectName: "appleMusicConnect.title"
        anchors.horizontalCenter: parent.horizontalCenter
        text: screen.model.connectTitle
        textFormat: Text.PlainText
        font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, bold: true })
        color: Theme.primaryText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "appleMusicConnect.explanation"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, screen.width)
        horizontalAlignment: Text.AlignHCenter
        text: screen.model.connectExplanation
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("body")
        color: Theme.secondaryText
    }
    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: screen.model.connectProminent ? connectButton : checkButton
    }
    Component {
        id: connectButton
        AccentButton {
            objectName: "appleMusicConnect.button"
            text: screen.model.connectButton
            enabled: screen.model.connectEnabled
            onClicked: screen.model.connectAppleMusic()
        }
    }
    Component {
        id: checkButton
        BorderedButton {
            objectName: "appleMusicConnect.button"
            text: screen.model.connectButton
            onClicked: screen.model.connectAppleMusic()
        }
    }
}
