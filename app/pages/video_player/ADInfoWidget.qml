import QtQuick
import Velmoro

// The bar ad of the player page: the picture across the width, a tenth of it high.
Item {
    id: bar
    objectName: "adInfoWidget"
    readonly property string pic: AdConfigService.barsAdInfo.adPic
    visible: pic.length > 0
    implicitHeight: visible ? width / 10 : 0

    Rectangle { anchors.fill: parent; color: Theme.adSlot }
    Image {
        anchors.fill: parent
        source: bar.pic
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: width
    }
    AdLabel { anchors { left: parent.left; top: parent.top } }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: AdConfigService.onClickAdBarsPlayAdInfo() }

    component AdLabel: Rectangle {
        width: labelText.implicitWidth + 8; height: labelText.implicitHeight + 2
        color: Theme.scrim
        Text { id: labelText; anchors.centerIn: parent; text: Tr.t("广告"); color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 10 }
    }
}
