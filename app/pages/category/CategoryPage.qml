import QtQuick
import QtQuick.Controls
import Velmoro

// One channel: the rotating banner with its thumbnail strip, then a shelf per session.
Rectangle {
    id: page
    objectName: "categoryPage"
    color: Theme.background
    clip: true
    // Hidden behind another section (the player), the banner stops turning.
    onVisibleChanged: CategoryController.setPageShown(visible)
    Component.onCompleted: CategoryController.setPageShown(visible)

    BusyIndicator {
        anchors.centerIn: parent
        running: CategoryController.loading
        visible: running
    }

    EmptyWidget {
        objectName: "categoryEmpty"
        anchors.fill: parent
        visible: !CategoryController.loading && CategoryController.isCategoryEmpty
        compact: true
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.rightMargin: sideBar.trackWidth
        visible: !CategoryController.loading && !CategoryController.isCategoryEmpty
        contentHeight: content.height + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: scroller.width
            spacing: 50

            CategoryBannerWidget {
                width: parent.width
                visible: CategoryController.banners.count > 0
            }

            Repeater {
                model: CategoryController.sessions
                delegate: CategoryItemWidget {
                    x: 40
                    width: parent ? parent.width - 80 : 0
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
