import QtQuick
import Velmoro

// The side ads at the top of the player page's right column: the first two, one under the
// other, then a gap of 20.
Column {
    id: side
    objectName: "adSizeBarWidget"
    spacing: 0
    visible: AdConfigService.sideAds.count > 0

    Repeater {
        model: AdConfigService.sideAds
        delegate: Item {
            id: item
            objectName: "adSizeBarItem"
            required property int index
            required property string playAdUrl
            width: side.width
            height: width * 0.7
            Image {
                anchors.fill: parent
                source: item.playAdUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: width
            }
            Rectangle {
                anchors { left: parent.left; top: parent.top }
                width: label.implicitWidth + 8; height: label.implicitHeight + 2
                color: Theme.scrim
                Text { id: label; anchors.centerIn: parent; text: Tr.t("广告"); color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 10 }
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: AdConfigService.onClickVideoSideAdAt(item.index) }
        }
    }
    Item { width: 1; height: side.visible ? 20 : 0 }
}
