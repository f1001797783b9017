import QtQuick
import QtQuick.Controls
import Velmoro

// One channel: the rotating banner with its thumbnail strip, then a shelf per session.
Rectangle {
    id: page
    objectName: "categoryPage"
    color: Theme.background
    clip: true

    readonly property var controller: CategoryController

    BusyIndicator {
        anchors.centerIn: parent
        running: page.controller.loading
        visible: running
    }

    Text {
        objectName: "categoryEmpty"
        anchors.centerIn: parent
        visible: !page.controller.loading && page.controller.isCategoryEmpty
        text: Tr.t("没有内容哦")
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.rightMargin: sideBar.trackWidth
        visible: !page.controller.loading && !page.controller.isCategoryEmpty
        contentHeight: content.height + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: scroller.width
            spacing: 50

            CategoryBannerWidget {
                width: parent.width
                visible: page.controller.banners.length > 0
                controller: page.controller
            }

            Repeater {
                model: page.controller.sessions
                delegate: CategoryItemWidget {
                    x: 40
                    width: content.width - 80
                    session: modelData
                    sessionIndex: index
                    controller: page.controller
                }
            }
        }
    }

    CustomSideScrollbar {
        id: sideBar
        objectName: "categoryScrollbar"
        flickable: scroller
        visible: scroller.visible
        anchors.right: page.right
        trackWidth: 15
        thumbRadius: 0
    }
}
