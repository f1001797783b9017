import QtQuick
import Velmoro

// The thumbnail strip: pointing at a thumbnail shows its banner; arrows page the strip.
Row {
    id: strip
    spacing: 8
    height: 130

    Rectangle {
        width: 32; height: 32; radius: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: CategoryController.leftButton
        color: Theme.scrim
        Text { anchors.centerIn: parent; text: "‹"; color: Theme.textPrimary; font.pixelSize: 22 }
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.miniBannerScrollToLeft() }
    }

    ListView {
        id: thumbs
        width: Math.min(412, contentWidth)
        height: 130
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        interactive: false
        model: CategoryController.banners
        delegate: Item {
            id: thumb
            required property string slidePic
            required property int index
            objectName: "miniBannerThumb"
            width: 94; height: 130
            RoundedImage {
                objectName: "miniBannerPicture"
                anchors.fill: parent
                radius: 4
                source: thumb.slidePic
                sourceSize: Qt.size(94, 130)
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: thumb.index === CategoryController.currentBannerIndex ? "transparent" : Theme.scrim
                border.width: thumb.index === CategoryController.currentBannerIndex ? 2 : 0
                border.color: Theme.primary
            }
            HoverHandler { onHoveredChanged: if (hovered) CategoryController.onClickMiniBanner(thumb.index) }
        }
        function report() { CategoryController.updateMiniBannerMetrics(contentX, width, Math.max(0, contentWidth - width)) }
        onContentXChanged: report()
        onContentWidthChanged: report()
        onWidthChanged: report()
        NumberAnimation { id: stripScroll; target: thumbs; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }
        Connections {
            target: CategoryController
            function onMiniBannerTargetChanged() {
                stripScroll.to = CategoryController.miniBannerTarget
                stripScroll.restart()
            }
        }
    }

    Rectangle {
        width: 48; height: 48; radius: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: CategoryController.rightButton
        color: Theme.scrim
        Text { anchors.centerIn: parent; text: "›"; color: Theme.textPrimary; font.pixelSize: 26 }
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: CategoryController.miniBannerScrollToRight() }
    }
}
