import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The About sheet: version, the local-first promise, the legal links and
// the open-source notices of this build with the offer of its source.
Control {
    id: sheet
    objectName: "aboutSheet"

    required property MacAboutView model
    signal done()

    implicitWidth: 760
    implicitHeight: 700
    padding: 0
    Accessible.role: Accessible.Pane
    Accessible.name: "About Velmo"
    // Its controls' colours, wherever it is shown.
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: Theme.dark ? Theme.controlBase : "white"

    function boldFont(style, pixelSize) {
        const font = Theme.font(style)
        return Qt.font({ family: font.family, pixelSize: pixelSize || font.pixelSize, weight: Font.Bold })
    }

    background: VinylBackdrop {
        id: backdrop
    }

    contentItem: Flickable {
        id: scroll
        objectName: "about.scroll"
        contentWidth: width
        contentHeight: column.implicitHeight + 52
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            Accessible.name: "Scroll About Velmo"
        }

        ColumnLayout {
            id: column
            x: Math.max(26, (scroll.width - 760) / 2 + 26)
            y: 26
            width: Math.min(760, scroll.width) - 52
            spacing: 18

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Text {
                        text: "About Velmo"
                        font: sheet.boldFont("title", 30)
                        color: Theme.primaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "about.sheetVersionLine"
                        text: sheet.model.versionLine
                        textFormat: Text.PlainText
                        font: Theme.font("body")
                        color: Theme.secondaryText
                    }
                }
                Item { Layout.fillWidth: true }
                AccentButton {
                    objectName: "about.done"
                    Layout.alignment: Qt.AlignTop
                    text: "Done"
                    Accessible.name: text
                    onClicked: sheet.done()
                }
            }

            AboutPanel {
                Layout.fillWidth: true
                title: "Local-first music"
                symbol: "internaldrive"
                Text {
                    Layout.fillWidth: true
                    text: "Your library, playback history and listening analytics stay on this computer. Online features have their own switch in Settings: on by default, off to stay fully local. Direct device transfer stays on your local network."
                    font: Theme.font("body")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            AboutPanel {
                objectName: "about.legal"
                visible: sheet.model.privacyPolicyURL !== "" || sheet.model.termsOfUseURL !== ""
                Layout.fillWidth: true
                title: "Legal"
                symbol: "doc.text"
                LinkButton {
                    objectName: "about.privacy"
                    visible: sheet.model.privacyPolicyURL !== ""
                    text: "Privacy Policy"
                    onClicked: sheet.model.openLink(sheet.model.privacyPolicyURL)
                }
                LinkButton {
                    objectName: "about.terms"
                    visible: sheet.model.termsOfUseURL !== ""
                    text: "Terms of Use"
                    onClicked: sheet.model.openLink(sheet.model.termsOfUseURL)
                }
            }

            AboutPanel {
                objectName: "about.notices"
                Layout.fillWidth: true
                title: "Open-source licences"
                symbol: "chevron.left.forwardslash.chevron.right"
                Text {
                    Layout.fillWidth: true
                    text: "Notices shown here are limited to third-party code included by this build."
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "about.noticesError"
                    visible: sheet.model.noticesError !== ""
                    Layout.fillWidth: true
                    text: sheet.model.noticesError
                    font: Theme.font("callout")
                    color: Theme.dark ? "#ff453a" : "#ff3b30"
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: sheet.model.notices
                    delegate: NoticeRow {
                        Layout.fillWidth: true
                        onOpenLink: (url) => sheet.model.openLink(url)
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "Velmo is licensed under the GNU General Public License, version 3 or later. For at least three years after this release, the complete corresponding source code of this build is available on written request under that licence, without charge beyond the cost of delivery."
                    font: Theme.font("caption")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                LinkButton {
                    objectName: "about.requestSource"
                    visible: sheet.model.sourceRequestMailURL !== ""
                    text: "Request the source code"
                    small: true
                    onClicked: sheet.model.openLink(sheet.model.sourceRequestMailURL)
                }
            }
        }
    }

    Keys.onReturnPressed: sheet.done()
    Keys.onEnterPressed: sheet.done()
}
