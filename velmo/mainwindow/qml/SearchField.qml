import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.MainWindow

// The search field group: magnifier, the field on the active search text and
// the clear button while that text is not empty. Its focus follows the
// model's `searchFocused` both ways; Return applies the search scope.
GlassPanel {
    id: group

    required property MainWindowView view
    // The text field's own width: ideal 220, between 150 and 240.
    property real fieldWidth: 220
    readonly property real minimumWidth: implicitWidth - fieldWidth + 150

    cornerRadius: 15
    implicitWidth: 10 + magnifier.width + 8 + fieldWidth + 8 + 18 + 10
    implicitHeight: 30

    Icon {
        id: magnifier
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        size: 15
        color: Theme.secondaryText
    }

    TextField {
        id: field
        objectName: "toolbar.searchField"
        anchors.left: magnifier.right
        anchors.leftMargin: 8
        anchors.right: clear.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 0
        rightPadding: 0
        topPadding: 4
        bottomPadding: 4
        background: null
        font: Theme.font("body")
        color: Theme.primaryText
        placeholderText: group.view.searchPrompt
        placeholderTextColor: Theme.tertiaryText
        selectByMouse: true
        text: group.view.searchText
        Accessible.name: group.view.searchPrompt
        onTextEdited: group.view.searchText = text
        onActiveFocusChanged: group.view.model.searchFocused = activeFocus
        Keys.onReturnPressed: group.view.submitSearch()
        Keys.onEnterPressed: group.view.submitSearch()
        Keys.onEscapePressed: event => {
            event.accepted = text !== ""
            if (event.accepted)
                group.view.clearSearch()
        }
        Component.onCompleted: {
            if (group.view.model.searchFocused)
                forceActiveFocus()
        }

        Connections {
            target: group.view.model
            function onSearchFocusedChanged() {
                if (group.view.model.searchFocused && !field.activeFocus)
                    field.forceActiveFocus()
            }
            function onSearchFocusRequested() {
                field.forceActiveFocus()
                field.selectAll()
            }
        }
    }

    AbstractButton {
        id: clear
        objectName: "toolbar.clearSearch"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        visible: group.view.showsClearSearch
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Clear search"
        onClicked: group.view.clearSearch()

        contentItem: Icon {
            name: "xmark.circle.fill"
            size: 15
            color: Theme.secondaryText
        }
    }
}
