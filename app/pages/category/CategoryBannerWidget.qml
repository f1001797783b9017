import QtQuick
import Velmoro

// The banner block: picture, caption with the play pill for playable banners, the strip,
// and a fade into the page at the bottom.
Item {
    id: block
    readonly property categoryBannerView banner: CategoryController.currentBanner
    height: width / 2.52

    SteadyImage {
        anchors.fill: parent
        url: block.banner.slidePic
        fillMode: Image.PreserveAspectCrop
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.onClickBanner() }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(30, Math.min(60, block.width * 0.12))
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    Column {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(30, Math.min(110, block.width * 0.06))
        spacing: 24

        Column {
            anchors.right: parent.right
            spacing: 16
            Text {
                anchors.right: parent.right
                text: block.banner.title
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.Medium
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.onClickBanner() }
            }
            Rectangle {
                objectName: "playNowButton"
                anchors.right: parent.right
                visible: block.banner.playable
                width: 140; height: 50; radius: 25
                color: Theme.pillFill
                border.color: Theme.pillBorder
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text { text: "▶"; color: Theme.textPrimary; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: Tr.t("立即播放"); color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 16 }
                }
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.onClickBanner() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        CategoryMiniBanner {
            anchors.right: parent.right
        }
    }
}
