import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.MainWindow

// The sidebar: the sections and the library's counts, which scroll, over the
// Devices block, which stays whole.
Item {
    id: sidebar

    required property MainWindowView view

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            objectName: "sidebar.scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            clip: true
            contentWidth: availableWidth
            Accessible.name: "Sections and counts"
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical: ScrollBar {
                parent: scroller
                x: scroller.width - width
                y: scroller.topPadding
                height: scroller.availableHeight
                Accessible.name: "Scroll sections and counts"
            }

            Column {
                width: scroller.availableWidth
                topPadding: 12
                bottomPadding: 12
                leftPadding: 10
                rightPadding: 10
                spacing: 18

                Column {
                    width: parent.width - 20
                    spacing: 2

                    Repeater {
                        model: sidebar.view.sections

                        Item {
                            id: sectionEntry
                            required property int index
                            required property string section
                            required property string title
                            required property string symbol
                            required property bool selected
                            width: parent.width
                            height: sectionRow.height

                            SidebarRow {
                                id: sectionRow
                                objectName: "sidebar." + sectionEntry.section
                                width: parent.width
                                text: sectionEntry.title
                                symbol: sectionEntry.symbol
                                current: sectionEntry.selected
                                onClicked: sidebar.view.selectSection(sectionEntry.index)
                            }
                        }
                    }
                }

                Column {
                    width: parent.width - 20

                    SidebarHeader {
                        text: sidebar.view.countsHeader
                    }

                    Repeater {
                        model: sidebar.view.counts

                        Item {
                            required property string label
                            required property string count
                            objectName: "count." + label
                            width: parent.width
                            height: 28
                            Accessible.role: Accessible.StaticText
                            Accessible.name: label + " " + count

                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 7
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.label
                                font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize, weight: Font.Medium })
                                color: Theme.primaryText
                                textFormat: Text.PlainText
                            }

                            Text {
                                objectName: "count." + parent.label + ".value"
                                anchors.right: parent.right
                                anchors.rightMargin: 7
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.count
                                font: Theme.font("callout", true)
                                color: Theme.secondaryText
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.preferredHeight: 1
            color: Theme.primaryText
            opacity: 0.35 * 0.35
        }

        Column {
            id: devices
            objectName: "sidebar.devices"
            Layout.fillWidth: true
            topPadding: 10
            bottomPadding: 12
            leftPadding: 10
            rightPadding: 10
            spacing: 5

            SidebarHeader {
                text: sidebar.view.devicesHeader
            }

            Repeater {
                model: sidebar.view.devices

                Item {
                    id: entry
                    required property string kind
                    required property string title
                    required property string subtitle
                    required property string symbol
                    required property bool selected
                    required property bool available
                    required property string identifier
                    width: devices.width - 20
                    height: row.height + row.y

                    SidebarDeviceRow {
                        id: row
                        objectName: entry.identifier !== "" ? entry.identifier : "device." + entry.kind
                        y: entry.kind === "settings" ? 6 : 0
                        width: parent.width
                        text: entry.title
                        subtitle: entry.subtitle
                        symbol: entry.symbol
                        current: entry.selected
                        enabled: entry.available
                        onClicked: sidebar.view.activateDevice(entry.kind)
                    }
                }
            }
        }
    }

    component SidebarHeader: Text {
        leftPadding: 7
        rightPadding: 7
        topPadding: 4
        font: Qt.font({ family: Theme.font("caption2").family, pixelSize: Theme.font("caption2").pixelSize, weight: Font.Bold })
        color: Theme.tertiaryText
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
