import QtQuick
import QtQuick.Controls
import Velmoro

// The collections tab: five kinds as tabs and the cards of the chosen kind.
Item {
    id: page
    objectName: "collectionPage"

    PillTab {
        id: tabs
        objectName: "collectionTabs"
        anchors { top: parent.top; left: parent.left; topMargin: 24; leftMargin: 50 }
        tabs: CollectionController.tabKeys.map(key => Tr.t(key))
        currentIndex: CollectionController.currentTab
        onTabTapped: index => CollectionController.selectTab(index)
    }

    EmptyWidget {
        objectName: "collectionEmpty"
        anchors { top: tabs.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: CollectionController.collections.count === 0
        text: Tr.t("暂无收藏数据")
    }

    ListView {
        id: list
        objectName: "collectionList"
        anchors { top: tabs.bottom; topMargin: 24; left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 50; rightMargin: 50 }
        visible: CollectionController.collections.count > 0
        clip: true
        spacing: 16
        model: CollectionController.collections
        signal played(int index)
        signal removed(int index)
        onPlayed: index => CollectionController.playAt(index)
        onRemoved: index => CollectionController.removeAt(index)
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: card
            required property int index
            required property string vodName
            required property string vodPic
            required property string newContinue
            width: ListView.view.width
            height: 170
            radius: 8
            color: Theme.surface
            HoverHandler { id: hover }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: card.ListView.view.played(card.index) }
            NetImageCached {
                id: poster
                anchors { left: parent.left; top: parent.top; margins: 10 }
                width: 110; height: 150
                url: card.vodPic
            }
            Column {
                anchors { left: poster.right; leftMargin: 20; top: parent.top; topMargin: 16; right: parent.right; rightMargin: 20 }
                spacing: 10
                Text {
                    width: parent.width
                    text: card.vodName
                    elide: Text.ElideRight
                    color: hover.hovered ? Theme.accent : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                }
                Text {
                    text: card.newContinue
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
            Rectangle {
                objectName: "collectionRemove"
                anchors { right: parent.right; bottom: parent.bottom; margins: 14 }
                width: removeText.implicitWidth + 28; height: 34
                radius: 17
                color: Theme.surfaceRaised
                Text {
                    id: removeText
                    anchors.centerIn: parent
                    text: Tr.t("取消收藏")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.ListView.view.removed(card.index)
                }
            }
        }
    }
}
