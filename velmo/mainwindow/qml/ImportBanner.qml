import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.MainWindow

// At the top of the window during an import the user started: how far it is,
// then its status line and the files it could not take, until closed.
Item {
    id: area

    required property LibraryImportBanner banner
    // Below the watched-folder banner while that shows.
    property real panelTop: 18
    property bool listOpen: false

    visible: area.banner.shown || panel.opacity > 0

    GlassPanel {
        id: panel
        objectName: "importBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: area.banner.shown ? area.panelTop : -height
        opacity: area.banner.shown ? 1 : 0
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
                height: Math.max(title.implicitHeight, close.visible ? close.implicitHeight : 0, 16)

                BusyIndicator {
                    id: busy
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    padding: 0
                    visible: area.banner.importing
                    running: area.banner.importing
                }

                Icon {
                    anchors.centerIn: busy
                    visible: !area.banner.importing
                    name: "checkmark.circle"
                    size: 15
                    color: Theme.secondaryText
                }

                Text {
                    id: title
                    objectName: "importBanner.title"
                    anchors.left: busy.right
                    anchors.leftMargin: 9
                    anchors.right: counter.visible ? counter.left : (close.visible ? close.left : parent.right)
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
                    objectName: "importBanner.counter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: area.banner.importing && area.banner.counter !== ""
                    text: area.banner.counter
                    font: Theme.font("caption", true)
                    color: Theme.secondaryText
                    textFormat: Text.PlainText
                }

                BorderedButton {
                    id: close
                    objectName: "importBanner.close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !area.banner.importing
                    symbol: "xmark"
                    size: 10
                    help: "Close"
                    onClicked: {
                        area.listOpen = false
                        area.banner.dismiss()
                    }
                }
            }

            Text {
                objectName: "importBanner.status"
                width: parent.width
                text: area.banner.status
                font: Theme.font("callout")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }

            ProgressBar {
                objectName: "importBanner.bar"
                width: parent.width
                visible: area.banner.showsBar
                value: area.banner.fraction
                Accessible.name: "Music import progress"
            }

            BorderedButton {
                objectName: "importBanner.notImported"
                visible: area.banner.notImportedText !== ""
                symbol: area.listOpen ? "chevron.down" : "chevron.right"
                text: area.banner.notImportedText
                onClicked: area.listOpen = !area.listOpen
            }

            ListView {
                objectName: "importBanner.files"
                width: parent.width
                height: Math.min(contentHeight, 132)
                visible: area.listOpen && area.banner.notImportedText !== ""
                clip: true
                model: area.banner.notImportedFiles
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }
                delegate: Text {
                    required property string modelData
                    width: ListView.view.width - 12
                    text: modelData
                    font: Theme.font("caption")
                    color: Theme.secondaryText
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
            }
        }
    }
}
