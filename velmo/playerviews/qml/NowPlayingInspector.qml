import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The right side of the now-playing window: the mode's title and the
// track's, a divider, and the pane of the mode shown, made anew whenever
// the mode or the track changes.
Rectangle {
    id: inspector
    objectName: "inspector"

    required property NowPlayingViewModel view

    color: Theme.dark ? Qt.rgba(0.07, 0.08, 0.11, 0.62) : Qt.rgba(1, 1, 1, 0.62)

    Item {
        id: header
        objectName: "inspector.header"
        width: parent.width
        height: 50

        Text {
            objectName: "inspector.title"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: inspector.view.inspectorTitle
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "inspector.trackTitle"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.55)
            horizontalAlignment: Text.AlignRight
            text: inspector.view.player.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Theme.primaryText
        opacity: 0.42 * 0.25
    }

    Loader {
        id: pane
        objectName: "inspector.pane"
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        function reload() {
            source = ""
            if (inspector.view.paneSource.toString() !== "")
                setSource(inspector.view.paneSource,
                    {"paneModel": inspector.view.paneModel, "playerModel": inspector.view.player})
        }

        Component.onCompleted: reload()

        Connections {
            target: inspector.view
            function onPaneChanged() { pane.reload() }
        }
    }
}
