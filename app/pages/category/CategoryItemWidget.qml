import QtQuick
import Velmoro

// A shelf: header with "更多", then the session's videos in a horizontal row with hover arrows.
Column {
    id: shelf
    property var session
    property int sessionIndex: 0
    property var controller
    spacing: 24

    Row {
        spacing: 12
        Image { source: "qrc:/assets/images/icon_film.svg"; width: 24; height: 24; sourceSize: Qt.size(24, 24); anchors.verticalCenter: parent.verticalCenter }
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
            TapHandler { onTapped: shelf.controller.onClickMore(shelf.sessionIndex) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    Item {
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
            delegate: CategoryItemCard {
                video: modelData
                onClicked: shelf.controller.onClickItem(shelf.sessionIndex, index)
            }
            readonly property real maxExtent: Math.max(0, contentWidth - width)
            NumberAnimation { id: rowScroll; target: row; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }
        }

        Repeater {
            model: [false, true]
            delegate: Rectangle {
                readonly property bool isRight: modelData
                width: 40; height: 40; radius: 20
                anchors.verticalCenter: parent.verticalCenter
                x: isRight ? parent.width - width - 8 : 8
                color: Qt.rgba(0, 0, 0, 0.55)
                visible: shelfHover.hovered && (isRight ? shelf.controller.shelfCanScrollRight(row.contentX, row.maxExtent)
                                                      : shelf.controller.shelfCanScrollLeft(row.contentX))
                Text { anchors.centerIn: parent; text: parent.isRight ? "›" : "‹"; color: "white"; font.pixelSize: 24 }
                TapHandler {
                    onTapped: {
                        rowScroll.to = shelf.controller.shelfScrollTarget(row.contentX, row.maxExtent, parent.isRight)
                        rowScroll.restart()
                    }
                }
            }
        }
    }
}
