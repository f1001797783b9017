import QtQuick
import Velmoro

// The thumbnail strip: pointing at a thumbnail shows its banner; arrows page the strip.
Row {
    id: strip
    property var controller
    spacing: 8
    height: 130

    Rectangle {
        width: 32; height: 32; radius: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: strip.controller.leftButton
        color: Qt.rgba(0, 0, 0, 0.5)
        Text { anchors.centerIn: parent; text: "‹"; color: "white"; font.pixelSize: 22 }
        TapHandler { onTapped: strip.controller.miniBannerScrollToLeft() }
    }

    ListView {
        id: thumbs
        width: Math.min(412, contentWidth)
        height: 130
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        interactive: false
        model: strip.controller.banners
        delegate: Item {
            width: 94; height: 130
            Image {
                anchors.fill: parent
                source: modelData.slidePic
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(94, 130)
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: index === strip.controller.currentBannerIndex ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
                border.width: index === strip.controller.currentBannerIndex ? 2 : 0
                border.color: Theme.primary
            }
            HoverHandler { onHoveredChanged: if (hovered) strip.controller.onClickMiniBanner(index) }
        }
        function report() { strip.controller.updateMiniBannerMetrics(contentX, width, Math.max(0, contentWidth - width)) }
        onContentXChanged: report()
        onContentWidthChanged: report()
        onWidthChanged: report()
        NumberAnimation { id: stripScroll; target: thumbs; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }
        Connections {
            target: strip.controller
            function onMiniBannerTargetChanged() {
                stripScroll.to = strip.controller.miniBannerTarget
                stripScroll.restart()
            }
        }
    }

    Rectangle {
        width: 48; height: 48; radius: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: strip.controller.rightButton
        color: Qt.rgba(0, 0, 0, 0.5)
        Text { anchors.centerIn: parent; text: "›"; color: "white"; font.pixelSize: 26 }
        TapHandler { onTapped: strip.controller.miniBannerScrollToRight() }
    }
}
