import QtQuick
import QtQuick.Controls
import Velmoro

// The list frame of a paged list: reports the scroll position to its owner (which decides
// when to load) and shows the footer state the owner reports.
ListView {
    id: list
    // The owner: has onScrollChanged(offset, maxExtent) and footerState (0 idle, 1 loading,
    // 2 loaded, 3 no more data).
    property var owner
    readonly property real maxExtent: Math.max(0, contentHeight - height)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    onContentYChanged: report()
    onContentHeightChanged: report()
    onHeightChanged: report()
    function report() { if (owner) owner.onScrollChanged(contentY - originY, maxExtent) }

    footer: Item {
        width: list.width
        height: list.owner && list.owner.footerState > 0 ? 70 : 0
        BusyIndicator { anchors.centerIn: parent; running: list.owner && list.owner.footerState === 1; visible: running; height: 28; width: 28 }
        Text {
            anchors.centerIn: parent
            visible: list.owner && list.owner.footerState === 3 && list.count > 0
            text: Tr.t("没有更多了")
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
}
