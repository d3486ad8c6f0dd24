import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.MainWindow

// At the top of the window while a watched folder is scanned: what the scan
// does, how far it is and its status line; it slides in from the top.
Item {
    id: area

    required property MacWatchedFolderScanBanner banner

    visible: area.banner.scanning || panel.opacity > 0

    GlassPanel {
        id: panel
        objectName: "scanBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: area.banner.scanning ? 18 : -height
        opacity: area.banner.scanning ? 1 : 0
        width: Math.min(520, area.width - 44)
        height: content.implicitHeight + 28
        cornerRadius: 16
        surfaceOpacity: 0.52
        moreTransparent: true
        Accessible.role: Accessible.StatusBar
        Accessible.name: area.banner.title + ". " + area.banner.status

        Behavior on y {
            NumberAnimation { duration: 220; easing.type: Easing.InOutQuad }
        }
        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.InOutQuad }
        }

        Column {
            id: content
            x: 14
            y: 14
            width: panel.width - 28
            spacing: 8

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, busy.height)

                BusyIndicator {
                    id: busy
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    padding: 0
                    running: area.banner.scanning
                }

                Text {
                    id: title
                    objectName: "scanBanner.title"
                    anchors.left: busy.right
                    anchors.leftMargin: 9
                    anchors.right: counter.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: area.banner.title
                    font: Theme.font("headline")
                    color: Theme.primaryText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }

                Text {
                    id: counter
                    objectName: "scanBanner.counter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: area.banner.counter !== ""
                    text: area.banner.counter
                    font: Theme.font("caption", true)
                    color: Theme.secondaryText
                    textFormat: Text.PlainText
                }
            }

            Text {
                objectName: "scanBanner.status"
                width: parent.width
                text: area.banner.status
                font: Theme.font("callout")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }

            ProgressBar {
                objectName: "scanBanner.bar"
                width: parent.width
                visible: area.banner.showsBar
                value: area.banner.fraction
                Accessible.name: "Watched folder import progress"
            }

            Text {
                objectName: "scanBanner.caption"
                width: parent.width
                visible: !area.banner.showsBar
                text: area.banner.caption
                font: Theme.font("caption")
                color: Theme.tertiaryText
                textFormat: Text.PlainText
            }
        }
    }
}
