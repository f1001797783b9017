import QtQuick
import Velmoro

// A shelf: header with "更多", then the session's videos in a horizontal row with hover arrows.
Column {
    id: shelf
    property var session
    property int sessionIndex: 0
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
            text: shelf.session.type
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: 8; height: 1 }
        Rectangle {
            objectName: "moreButton"
            width: moreText.implicitWidth + 20; height: 24; radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
            anchors.verticalCenter: parent.verticalCenter
            Text { id: moreText; anchors.centerIn: parent; text: Tr.t("更多"); color: Qt.rgba(1, 1, 1, 0.5); font.family: Theme.fontFamily; font.pixelSize: 12 }
            TapHandler { onTapped: CategoryController.onClickMore(shelf.sessionIndex) }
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
            model: shelf.session.videos
            // Cards are built between frames: a page of shelves built at once held the window still.
            delegate: Item {
                id: slot
                required property var modelData
                width: 166
                height: 305
                Rectangle {
                    width: 166; height: 240; radius: 6
                    color: Qt.rgba(1, 1, 1, 0.05)
                    visible: card.status !== Loader.Ready
                }
                Loader {
                    id: card
                    asynchronous: true
                    sourceComponent: Component {
                        CategoryItemCard {
                            video: slot.modelData
                            onClicked: CategoryController.onClickItem(slot.modelData.sessionIndex, slot.modelData.videoIndex)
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
            color: Qt.rgba(0, 0, 0, 0.55)
            visible: shelfHover.hovered && CategoryController.shelfCanScrollLeft(row.contentX)
            Text { anchors.centerIn: parent; text: "‹"; color: "white"; font.pixelSize: 24 }
            TapHandler { onTapped: row.scrollBy(false) }
        }
        Rectangle {
            objectName: "shelfRight"
            width: 40; height: 40; radius: 20
            anchors.verticalCenter: parent.verticalCenter
            x: rowArea.width - width - 8
            color: Qt.rgba(0, 0, 0, 0.55)
            visible: shelfHover.hovered && CategoryController.shelfCanScrollRight(row.contentX, row.maxExtent)
            Text { anchors.centerIn: parent; text: "›"; color: "white"; font.pixelSize: 24 }
            TapHandler { onTapped: row.scrollBy(true) }
        }
    }
}
