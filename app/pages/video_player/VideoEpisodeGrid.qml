import QtQuick
import Velmoro

// Every episode as a tile; the width fits the widest name, the columns fit the width. One
// pointer area for the whole grid: a 2000-episode list stays two light objects per tile.
Item {
    id: grid
    required property VideoPlayerController controller
    readonly property int tileWidth: controller ? controller.episodeTileWidth : 80
    readonly property int columns: VideoPlayerController.episodeColumns(width, tileWidth)
    readonly property var entries: controller ? controller.playList : []
    readonly property int currentId: controller ? controller.currentPlayUrlId : -1
    property int hoveredIndex: -1
    visible: entries.length > 0
    implicitHeight: visible ? flow.implicitHeight + 40 : 0

    Grid {
        id: flow
        width: parent.width
        columns: grid.columns
        spacing: 10
        Repeater {
            model: grid.entries
            Rectangle {
                required property var modelData
                required property int index
                readonly property bool current: modelData.vurlId === grid.currentId
                width: grid.tileWidth; height: 52
                radius: 4
                color: Theme.surface
                border.width: current ? 1 : 0
                border.color: Theme.accent
                Text {
                    anchors.fill: parent; anchors.margins: 6
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                    text: modelData.name
                    font.pixelSize: 14
                    color: parent.current ? Theme.accent
                                          : grid.hoveredIndex === index ? Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.5)
                                                                        : Qt.rgba(1, 1, 1, 0.4)
                }
            }
        }
    }
    MouseArea {
        anchors.fill: flow
        hoverEnabled: true
        function indexAt(x, y) {
            const col = Math.floor(x / (grid.tileWidth + 10)), row = Math.floor(y / 62)
            if (col >= grid.columns || x - col * (grid.tileWidth + 10) > grid.tileWidth || y - row * 62 > 52) return -1
            const i = row * grid.columns + col
            return i < grid.entries.length ? i : -1
        }
        cursorShape: grid.hoveredIndex >= 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPositionChanged: mouse => grid.hoveredIndex = indexAt(mouse.x, mouse.y)
        onExited: grid.hoveredIndex = -1
        onClicked: mouse => {
            const i = indexAt(mouse.x, mouse.y)
            if (i >= 0 && grid.controller) grid.controller.switchEpisodeAt(i)
        }
    }
}
