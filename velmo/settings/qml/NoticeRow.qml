import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design

// One open-source notice: its name and licence, opening onto its copyright,
// its notice text (selectable) and a link to the full text when there is
// one. Rows start closed.
ColumnLayout {
    id: row

    required property string name
    required property string licence
    required property string copyright
    required property string notice
    required property string fullTextURL
    required property int index

    signal openLink(string url)

    property bool expanded: false
    spacing: 0

    AbstractButton {
        objectName: "notice." + row.name
        Layout.fillWidth: true
        implicitHeight: label.implicitHeight + 12
        Accessible.role: Accessible.Button
        Accessible.name: row.name + ", " + row.licence
        Accessible.description: row.expanded ? "Hides the notice" : "Shows the notice"
        onClicked: row.expanded = !row.expanded

        contentItem: RowLayout {
            id: label
            spacing: 8
            Icon {
                name: row.expanded ? "chevron.down" : "chevron.right"
                size: 12
                color: Theme.secondaryText
            }
            Text {
                text: row.name
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                Layout.maximumWidth: row.width / 2
                text: row.licence
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.font("caption").family, pixelSize: Theme.font("caption").pixelSize,
                                weight: Font.DemiBold })
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        Layout.topMargin: active ? 8 : 0
        Layout.bottomMargin: active ? 8 : 0
        active: row.expanded
        visible: active
        sourceComponent: ColumnLayout {
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: row.copyright
                textFormat: Text.PlainText
                font: Theme.font("footnote")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "notice." + row.name + ".text"
                Layout.fillWidth: true
                text: row.notice
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Theme.font("footnote")
                color: Theme.primaryText
                Accessible.name: row.name + " notice"
            }
            LinkButton {
                visible: row.fullTextURL !== ""
                small: true
                text: "View full licence text"
                onClicked: row.openLink(row.fullTextURL)
            }
        }
    }

    PanelDivider {
        strength: 0.35
    }
}
