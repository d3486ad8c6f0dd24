import QtQuick

// The benchmark's companion: its key, drawn.
Text {
    required property QtObject model

    objectName: "benchCompanion"
    property string key: model.key
    text: key
    textFormat: Text.PlainText
    padding: 16
}
