import QtQuick
import QtQuick.Controls
import Velmoro

// One ranking: numbered entries two per row, loaded as the list scrolls; "更多" opens the
// related rankings sliding in from the right.
IScaffold {
    id: page
    objectName: "rankPage"

    BusyIndicator {
        anchors.centerIn: parent
        running: RankController.loading
        visible: running
    }
    EmptyWidget {
        objectName: "rankEmpty"
        anchors.fill: parent
        compact: true
        visible: !RankController.loading && RankController.items.count === 0
    }

    GridView {
        id: grid
        objectName: "rankGrid"
        anchors { fill: parent; leftMargin: 40; rightMargin: 20; topMargin: 10 }
        visible: !RankController.loading && RankController.items.count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        readonly property real maxExtent: Math.max(0, contentHeight - height)
        // Two columns 20 apart; each entry three times as wide as high.
        cellWidth: Math.floor(width / 2)
        cellHeight: Math.round((cellWidth - 20) / 3) + 20
        model: RankController.items
        delegate: RankEntry {
            width: GridView.view.cellWidth - 20
            height: GridView.view.cellHeight - 20
        }
        onContentYChanged: report()
        onContentHeightChanged: report()
        onHeightChanged: report()
        // Laid out again once shown: the metrics taken while hidden are stale.
        onVisibleChanged: if (visible) Qt.callLater(report)
        function report() { RankController.onScrollChanged(contentY - originY, maxExtent) }
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: GridView.view ? GridView.view.width : 0
            height: 90
            Row {
                anchors.centerIn: parent
                spacing: 16
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/images/icon_wheat.svg"
                    width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30
                    mirror: true
                }
                Text {
                    objectName: "rankTitle"
                    text: RankController.name
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 26
                    font.bold: true
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/images/icon_wheat.svg"
                    width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30
                }
            }
            Rectangle {
                objectName: "rankMoreButton"
                visible: RankController.hasMore
                anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                width: moreText.implicitWidth + 32
                height: 34
                radius: 17
                color: moreHover.hovered ? Theme.accent : Theme.surfaceRaised
                Text {
                    id: moreText
                    anchors.centerIn: parent
                    text: Tr.t("更多")
                    color: moreHover.hovered ? Theme.textOnAccent : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                HoverHandler { id: moreHover; cursorShape: Qt.PointingHandCursor }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RankController.toggleSubRankOverlay() }
            }
        }

        footer: Item {
            width: GridView.view ? GridView.view.width : 0
            height: RankController.footerState > 0 ? 70 : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: RankController.footerState === 1
                visible: running
                width: 28; height: 28
            }
            Text {
                anchors.centerIn: parent
                visible: RankController.footerState === 3
                text: Tr.t("没有更多了")
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    // Over the content while the panel is open; a click closes it.
    Rectangle {
        objectName: "rankOverlayShade"
        anchors.fill: parent
        color: Theme.scrim
        visible: RankController.showSubRankOverlay
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RankController.closeSubRankOverlay() }
    }

    Item {
        id: panelSlot
        width: 450
        height: parent.height
        x: RankController.showSubRankOverlay ? parent.width - width : parent.width
        Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        // Built anew for every ranking.
        Repeater {
            model: [RankController.cateId]
            delegate: SubRankOverlay {
                width: 450
                height: panelSlot.height
            }
        }
    }
}
