import QtQuick
import Velmoro

// Every episode as a tile; the width fits the widest name, the columns fit the width. Only the
// rows around the page's scroller window are built, so a 2000-episode list costs what is on
// screen; one pointer area serves the whole grid.
Item {
    id: grid
    required property VideoPlayerController controller
    // The scroller the grid lies in; without one every row is built.
    property Flickable viewport: null
    readonly property int tileWidth: controller ? controller.episodeTileWidth : 80
    readonly property int columns: Math.max(1, VideoPlayerController.episodeColumns(width, tileWidth))
    // Names are asked per built tile: reading the controller's whole list is costly at 2000 entries.
    readonly property int count: controller ? controller.episodes.count : 0
    readonly property int currentIndex: controller ? controller.currentIndex : -1
    readonly property int pitch: 62 // 52 high tiles, 10 apart
    readonly property int rows: Math.ceil(count / columns)
    property int hoveredIndex: -1
    visible: count > 0
    implicitHeight: visible ? rows * pitch - 10 + 40 : 0

    // The grid's top inside the scroller's content; re-read whenever something that moves it changes.
    readonly property real topInContent: viewport
        ? (viewport.contentY, viewport.contentHeight, y, parent ? parent.y : 0, mapToItem(viewport.contentItem, 0, 0).y)
        : 0
    readonly property real shownTop: viewport ? viewport.contentY - topInContent - viewport.height / 2 : 0
    readonly property int firstRow: Math.max(0, Math.floor(shownTop / pitch))
    readonly property int firstIndex: firstRow * columns
    // A fixed pool of tiles, two screens of rows. A tile keeps its episode while that episode stays
    // in the window, so scrolling re-fills only the rows that come into view.
    readonly property int poolRows: viewport ? Math.ceil(viewport.height * 2 / pitch) + 2 : rows
    readonly property int pool: Math.min(count, poolRows * columns)

    Repeater {
        model: grid.pool
        Rectangle {
            required property int index
            readonly property int entryIndex: grid.firstIndex + ((index - grid.firstIndex) % grid.pool + grid.pool) % grid.pool
            readonly property bool current: entryIndex === grid.currentIndex
            visible: entryIndex < grid.count
            x: (entryIndex % grid.columns) * (grid.tileWidth + 10)
            y: Math.floor(entryIndex / grid.columns) * grid.pitch
            width: grid.tileWidth; height: 52
            radius: 4
            color: Theme.surface
            border.width: current ? 1 : 0
            border.color: Theme.accent
            Text {
                anchors.fill: parent; anchors.margins: 6
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                // Re-read with every new list (the revision), not on a change of the current episode.
                text: grid.controller && parent.visible
                      ? (grid.controller.episodes.revision, grid.controller.episodes.nameAt(parent.entryIndex)) : ""
                font.pixelSize: 14
                color: parent.current ? Theme.accent
                                      : grid.hoveredIndex === parent.entryIndex ? Theme.accentSoft
                                                                                : Theme.textTertiary
            }
        }
    }
    MouseArea {
        width: parent.width
        height: Math.max(0, grid.rows * grid.pitch - 10)
        hoverEnabled: true
        function indexAt(x, y) {
            const col = Math.floor(x / (grid.tileWidth + 10)), row = Math.floor(y / grid.pitch)
            if (col >= grid.columns || x - col * (grid.tileWidth + 10) > grid.tileWidth || y - row * grid.pitch > 52) return -1
            const i = row * grid.columns + col
            return i < grid.count ? i : -1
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
