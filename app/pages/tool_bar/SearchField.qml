import QtQuick
import QtQuick.Controls
import Velmoro

// The rounded search field with the rotating hot-word line laid over it.
Rectangle {
    id: root
    objectName: "searchField"
    implicitHeight: 38
    radius: 20
    color: field.activeFocus ? "#24252C" : Theme.surface
    border.color: field.activeFocus ? Qt.rgba(47 / 255, 230 / 255, 175 / 255, 0.6) : Theme.divider
    Behavior on color { ColorAnimation { duration: 150 } }

    TextField {
        id: field
        objectName: "searchInput"
        anchors { left: parent.left; leftMargin: 16; right: searchIcon.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
        background: null
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        placeholderText: ToolBarController.searchHint
        placeholderTextColor: Theme.textTertiary
        selectByMouse: true
        text: ToolBarController.searchText
        onTextEdited: ToolBarController.searchText = text
        onActiveFocusChanged: ToolBarController.onSearchFocusChanged(activeFocus)
        onAccepted: { ToolBarController.onSearch(); root.forceActiveFocus() }
    }

    // One keyword at a time; slides up 280 ms on each change.
    Item {
        id: rotating
        anchors.fill: field
        anchors.leftMargin: 8
        clip: true
        enabled: false
        visible: ToolBarController.showInnerSearch && field.text.length === 0
        Column {
            y: -ToolBarController.currentSuggestionIndex * rotating.height
            Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.Linear } }
            Repeater {
                model: ToolBarController.hotKeywords
                Text {
                    required property string modelData
                    height: rotating.height
                    width: rotating.width
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    elide: Text.ElideRight
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }

    IconButton {
        id: searchIcon
        objectName: "searchButton"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        icon: "search"
        iconSize: 20
        onClicked: ToolBarController.onSearch()
    }
}
