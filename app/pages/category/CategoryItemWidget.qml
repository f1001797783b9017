import QtQuick
import Velmoro

// A shelf: header with "更多", then the session's videos in a horizontal row with hover arrows.
// A delegate of the controller's sessions.
Column {
    id: shelf
    required property string title
    required property GadgetListModel videos
    required property int index // the session's, for "更多"
    spacing: 24

    Row {
        spacing: 12
        Image {
            source: "qrc:/assets/images/icon_film.svg"
            width: 24; height: 24
            sourceSize.width: 24; sourceSize.height: 24
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: shelf.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: 8; height: 1 }
        Rectangle {
            objectName: "moreButton"
            width: moreText.implicitWidth + 20; height: 24; radius: 12
            color: Theme.hoverTint
            anchors.verticalCenter: parent.verticalCenter
            Text { id: moreText; anchors.centerIn: parent; text: Tr.t("更多"); color: Theme.textCaption; font.family: Theme.fontFamily; font.pixelSize: 12 }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.onClickMore(shelf.index) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    Item {
        id: rowArea
        width: shelf.width
        height: 305
        HoverHandler { id: shelfHover }

        ListView {
            id: row
            anchors.fill: parent
            orientation: ListView.Horizontal
            spacing: 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: shelf.videos
            // Cards are built between frames: a page of shelves built at once held the window still.
            delegate: Item {
                id: slot
                required property int sessionIndex
                required property int index
                required property string title
                required property string poster
                required property string brief
                required property string tags
                required property string badge
                width: 166
                height: 305
                Rectangle {
                    width: 166; height: 240; radius: 6
                    color: Theme.cardTint
                    visible: card.status !== Loader.Ready
                }
                Loader {
                    id: card
                    asynchronous: true
                    sourceComponent: Component {
                        CategoryItemCard {
                            title: slot.title
                            poster: slot.poster
                            brief: slot.brief
                            tags: slot.tags
                            badge: slot.badge
                            onClicked: CategoryController.onClickItem(slot.sessionIndex, slot.index)
                        }
                    }
                }
            }
            readonly property real maxExtent: Math.max(0, contentWidth - width)
            NumberAnimation { id: rowScroll; target: row; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }
            function scrollBy(right) {
                rowScroll.to = CategoryController.shelfScrollTarget(contentX, maxExtent, right)
                rowScroll.restart()
            }
        }

        // Shown while the pointer is over the shelf and the row can move that way.
        Rectangle {
            objectName: "shelfLeft"
            width: 40; height: 40; radius: 20
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            color: Theme.mediaButton
            visible: shelfHover.hovered && CategoryController.shelfCanScrollLeft(row.contentX)
            Text { anchors.centerIn: parent; text: "‹"; color: Theme.textPrimary; font.pixelSize: 24 }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: row.scrollBy(false) }
        }
        Rectangle {
            objectName: "shelfRight"
            width: 40; height: 40; radius: 20
            anchors.verticalCenter: parent.verticalCenter
            x: rowArea.width - width - 8
            color: Theme.mediaButton
            visible: shelfHover.hovered && CategoryController.shelfCanScrollRight(row.contentX, row.maxExtent)
            Text { anchors.centerIn: parent; text: "›"; color: Theme.textPrimary; font.pixelSize: 24 }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: row.scrollBy(true) }
        }
    }
}
