import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.MainWindow

// The window's row of controls: search source, search field, AI Librarian,
// album order, cover size, shuffle, import or new playlist, send and
// Settings, each shown, enabled and described as the model says.
RowLayout {
    id: row

    required property MainWindowView view

    spacing: 8
    visible: view.controlsInPageHeader || view.windowToolbarHasControls

    Repeater {
        model: row.view.toolbar

        Item {
            id: place

            required property string slot
            required property string kind
            required property bool shown
            required property string symbol
            required property string tooltip
            required property string accessibleName
            required property string accessibleHint
            required property string shortcut
            required property bool available

            visible: shown
            implicitWidth: control.implicitWidth
            implicitHeight: 30
            // The search field gives way first, down to its least width.
            Layout.preferredWidth: control.item ? control.item.implicitWidth : 0
            Layout.minimumWidth: control.item ? (slot === "searchField" ? control.item.minimumWidth : control.item.implicitWidth) : 0
            Layout.preferredHeight: 30

            Loader {
                id: control
                anchors.fill: parent
                active: place.shown
                sourceComponent: place.slot === "searchSource" ? sourceMenu
                    : place.slot === "searchField" ? searchField
                    : place.slot === "albumSort" ? sortMenu
                    : place.slot === "coverSize" ? coverButton
                    : iconButton
            }

            Component {
                id: iconButton

                ToolbarIconButton {
                    objectName: "toolbar." + place.kind
                    symbol: place.symbol
                    tooltip: place.tooltip
                    accessibleName: place.accessibleName
                    accessibleHint: place.accessibleHint
                    shortcut: place.shortcut
                    enabled: place.available
                    onActivated: row.view.activateControl(place.kind)
                }
            }

            Component {
                id: coverButton

                ToolbarIconButton {
                    id: button
                    objectName: "toolbar.coverSize"
                    symbol: place.symbol
                    tooltip: place.tooltip
                    accessibleName: place.accessibleName
                    enabled: place.available
                    onActivated: row.view.activateControl(place.kind)

                    CoverSizePopover {
                        view: row.view
                    }
                }
            }

            Component {
                id: searchField

                SearchField {
                    view: row.view
                }
            }

            Component {
                id: sortMenu

                ToolbarIconButton {
                    id: sortButton
                    objectName: "toolbar.albumSort"
                    symbol: place.symbol
                    tooltip: place.tooltip
                    accessibleName: place.accessibleName
                    onActivated: sorts.open()

                    Menu {
                        id: sorts
                        objectName: "albumSort.menu"
                        title: "Sort"
                        y: sortButton.height + 4

                        Repeater {
                            model: row.view.albumSorts

                            MenuItem {
                                required property int index
                                required property string modelData
                                objectName: "albumSort." + modelData
                                text: modelData
                                checkable: true
                                checked: row.view.albumSortIndex === index
                                onTriggered: row.view.albumSortIndex = index
                            }
                        }
                    }
                }
            }

            Component {
                id: sourceMenu

                AbstractButton {
                    id: sourceButton
                    objectName: "toolbar.searchSource"
                    implicitWidth: sourceLabel.implicitWidth + 18
                    implicitHeight: 30
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: place.accessibleName
                    Accessible.description: row.view.searchScopes[row.view.searchScopeIndex]
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: place.tooltip
                    onClicked: scopes.open()

                    background: GlassPanel {
                        cornerRadius: 15
                    }

                    contentItem: Row {
                        id: sourceLabel
                        spacing: 5
                        leftPadding: 9
                        rightPadding: 9

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: place.symbol
                            size: 15
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.view.searchScopes[row.view.searchScopeIndex]
                            font: Theme.font("body")
                            color: Theme.primaryText
                            textFormat: Text.PlainText
                        }
                    }

                    Menu {
                        id: scopes
                        title: "Search scope"
                        y: sourceButton.height + 4

                        Repeater {
                            model: row.view.searchScopes

                            MenuItem {
                                required property int index
                                required property string modelData
                                text: modelData
                                checkable: true
                                checked: row.view.searchScopeIndex === index
                                onTriggered: row.view.searchScopeIndex = index
                            }
                        }
                    }
                }
            }
        }
    }
}
