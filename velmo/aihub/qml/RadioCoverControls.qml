import QtQuick

// Under each station card: the controls that make or remove the station's
// generated cover.
Item {
    id: controls

    required property string key
    required property string title
    required property string context

    implicitWidth: 0
    implicitHeight: 0
}
