import QtQuick
import Velmoro

// The related rankings of the ranking shown, loaded six at a time as the panel scrolls.
Rectangle {
    id: panel
    objectName: "subRankOverlay"
    color: Theme.overlayPanel
    // Clicks on the panel stay on it: the shade below would close it.
    MouseArea { anchors.fill: parent }

    SubRankList {
        id: subs
        cateId: RankController.cateId
        Component.onCompleted: start()
    }

    Text {
        id: heading
        objectName: "subRankTitle"
        anchors { top: parent.top; topMargin: 30; horizontalCenter: parent.horizontalCenter }
        text: subs.title
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 20
    }

    GridView {
        id: grid
        anchors { top: heading.bottom; topMargin: 30; left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 30; rightMargin: 0 }
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Two columns 30 apart, rows 20 apart; buttons three times as wide as high.
        cellWidth: Math.floor(width / 2)
        cellHeight: Math.round((cellWidth - 30) / 3) + 20
        model: subs.items
        readonly property real maxExtent: Math.max(0, contentHeight - height)
        onContentYChanged: subs.onScrollChanged(contentY - originY, maxExtent)
        onContentHeightChanged: subs.onScrollChanged(contentY - originY, maxExtent)
        delegate: Rectangle {
            id: button
            required property int index
            required property string name
            objectName: "subRank" + index
            width: GridView.view.cellWidth - 30
            height: GridView.view.cellHeight - 20
            radius: 8
            color: buttonHover.hovered ? Theme.accent : Theme.buttonIdle
            Text {
                anchors.fill: parent
                anchors.margins: 6
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: button.name
                color: buttonHover.hovered ? Theme.textOnAccent : Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 18
                elide: Text.ElideRight
            }
            HoverHandler { id: buttonHover; cursorShape: Qt.PointingHandCursor }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: button.GridView.view.select(button.index) }
        }
        function select(index) { subs.select(index) }
    }
}
