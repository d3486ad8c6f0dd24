import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AppleMusic

// One song of the songs section: a click plays the visible songs from it.
AbstractButton {
    id: row

    required property MacAppleMusicView browser
    required property int index
    required property string title
    required property string subtitle
    required property string duration
    required property string statusSymbol
    required property bool statusAccented
    required property string artworkTemplate

    objectName: "appleMusicSong." + index
    topInset: 3
    bottomInset: 3
    topPadding: 13
    bottomPadding: 13
    leftPadding: 10
    rightPadding: 10
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: "Play " + title
    onClicked: row.browser.playSong(index)

    background: Rectangle {
        radius: 10
        color: row.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)) : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: RowLayout {
        spacing: 12

        MacAppleMusicArtwork {
            artworkTemplate: row.artworkTemplate
            size: 48
            cornerRadius: 8
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font("callout")
                color: Theme.secondaryText
            }
        }
        Text {
            visible: row.duration !== ""
            text: row.duration
            font: Theme.font("caption", true)
            color: Theme.secondaryText
        }
        Icon {
            objectName: "appleMusicSong.status"
            name: row.statusSymbol
            size: 16
            color: row.statusAccented ? Theme.accent : Theme.secondaryText
        }
    }
}
