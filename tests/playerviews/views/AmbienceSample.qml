import QtQuick
import Velmo.PlayerViews

// The player ambience filling a window, over a surface that counts the
// clicks reaching it through the ambience.
Item {
    id: page

    required property PlayerViewModel model
    property int clicksBelow: 0

    MouseArea {
        objectName: "ambienceSample.below"
        anchors.fill: parent
        onClicked: page.clicksBelow += 1
    }

    MacPlayerAmbience {
        objectName: "playerAmbience"
        anchors.fill: parent
        playerModel: page.model
    }
}
