import QtQuick
import QtQuick.Controls
import Velmoro

// The rounded search field with the rotating hot-word line laid over it.
Rectangle {
    id: root
    objectName: "searchField"
    implicitHeight: 38
    radius: 20
    readonly property alias input: field
    color: field.activeFocus ? Theme.fieldFocused : Theme.surface
    border.color: field.activeFocus ? Theme.focusRing : Theme.divider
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

    // One keyword at a time; each change slides the line up 280 ms. A copy of the first keyword
    // after the last lets the wrap slide up as well, then the line jumps back unseen.
    Item {
        id: rotating
        objectName: "hotWordLine"
        anchors.fill: field
        anchors.leftMargin: 8
        clip: true
        enabled: false
        visible: ToolBarController.showInnerSearch && field.text.length === 0
        readonly property var words: ToolBarController.hotKeywords
        readonly property int count: words.length
        onHeightChanged: if (!slide.running) ticker.y = -ticker.row * height

        Column {
            id: ticker
            objectName: "hotWordTicker"
            property int row: 0 // the row at the top; `count` is the copy of the first
            Repeater {
                model: rotating.count >= 2 ? rotating.words.concat([rotating.words[0]]) : rotating.words
                Text {
                    required property string modelData
                    // One line of the clipping item two levels up.
                    height: parent && parent.parent ? parent.parent.height : 0
                    width: parent && parent.parent ? parent.parent.width : 0
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    elide: Text.ElideRight
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
        NumberAnimation {
            id: slide
            target: ticker
            property: "y"
            duration: 280
            easing.type: Easing.Linear
            paused: running && ToolBarController.windowResizing
            onFinished: if (ticker.row === rotating.count) rotating.place(0)
        }
        function place(row) {
            ticker.row = row
            ticker.y = -row * height
        }
        // The next keyword slides in from below; any other change (a new list) is shown at once.
        function show(index) {
            slide.stop()
            if (ticker.row >= count) place(0)
            if (count < 2 || index !== (ticker.row + 1) % count) {
                place(index)
                return
            }
            ticker.row = index === 0 ? count : index
            slide.to = -ticker.row * height
            slide.start()
        }
        Connections {
            target: ToolBarController
            function onCurrentSuggestionIndexChanged() { rotating.show(ToolBarController.currentSuggestionIndex) }
            function onHotSearchesChanged() {
                slide.stop()
                rotating.place(Math.max(0, Math.min(ToolBarController.currentSuggestionIndex, rotating.count - 1)))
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
