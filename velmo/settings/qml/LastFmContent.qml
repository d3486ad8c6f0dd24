import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The Last.fm account: connect through the browser, approve, finish; once
// connected the scrobbling switch, the queued plays and "Disconnect".
ColumnLayout {
    id: content

    required property LastFmCardModel model

    spacing: 14

    // Connected.
    RowLayout {
        objectName: "lastFM.connectedRow"
        visible: content.model.state === "connected"
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "lastFM.connectedAs"
                Layout.fillWidth: true
                text: content.model.connectedHeadline
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: "Eligible plays are submitted after Last.fm's listening threshold."
                font: Theme.font("callout")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        ToggleSwitch {
            objectName: "lastFM.scrobble"
            text: "Scrobble"
            checked: content.model.scrobble
            enabled: content.model.canSwitchScrobbling
            Accessible.name: text
            onToggled: content.model.scrobble = checked
        }
    }

    Row {
        objectName: "lastFM.queued"
        visible: content.model.state === "connected" && content.model.queuedText !== ""
        spacing: 6
        Icon {
            name: "arrow.triangle.2.circlepath"
            size: 13
            color: Theme.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "lastFM.queuedText"
            text: content.model.queuedText
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }

    BorderedButton {
        objectName: "lastFM.disconnect"
        visible: content.model.state === "connected"
        text: "Disconnect Last.fm"
        Accessible.name: text
        palette.buttonText: Theme.dark ? "#ff453a" : "#d70015"
        onClicked: content.model.disconnectAccount()
    }

    // Awaiting approval.
    Text {
        objectName: "lastFM.approveText"
        visible: content.model.state === "awaitingApproval"
        Layout.fillWidth: true
        text: "Approve Velmo on Last.fm, then finish the connection here."
        font: Theme.font("body")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    RowLayout {
        objectName: "lastFM.finishRow"
        visible: content.model.state === "awaitingApproval"
        enabled: content.model.canUseFinishRow
        spacing: 8
        AccentButton {
            objectName: "lastFM.finish"
            text: "Finish Connecting"
            Accessible.name: text
            onClicked: content.model.startFinishing()
        }
        BorderedButton {
            objectName: "lastFM.open"
            visible: content.model.showsOpenLastFm
            text: "Open Last.fm"
            Accessible.name: text
            onClicked: content.model.openLastFm()
        }
        BorderedButton {
            objectName: "lastFM.cancel"
            text: "Cancel"
            Accessible.name: text
            onClicked: content.model.cancel()
        }
    }

    // Not connected.
    Text {
        visible: content.model.state === "notConnected"
        Layout.fillWidth: true
        text: "Connect in your browser. Velmo never sees your Last.fm password."
        font: Theme.font("body")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    AccentButton {
        objectName: "lastFM.connect"
        visible: content.model.state === "notConnected"
        text: "Connect Last.fm"
        enabled: content.model.canConnect
        Accessible.name: text
        onClicked: content.model.startConnecting()
    }

    Text {
        objectName: "lastFM.status"
        visible: content.model.statusMessage !== ""
        Layout.fillWidth: true
        text: content.model.statusMessage
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    Text {
        Layout.fillWidth: true
        text: "Authorization and scrobbles use Velmo's narrow signing proxy, so the Last.fm shared secret is never stored in this app. Scrobbles contain title, artist, album, duration and timestamp; failed submissions stay in an on-device retry queue."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }
}
