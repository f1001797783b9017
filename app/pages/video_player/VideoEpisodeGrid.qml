import QtQuick
import QtQuick.Layouts
import Velmoro

// Every episode as a tile; the width fits the widest name, the columns fit the width.
Item {
    id: grid
    required property VideoPlayerController controller
    readonly property int tileWidth: controller.episodeTileWidth
    readonly property int columns: VideoPlayerController.episodeColumns(width, tileWidth)
    readonly property var entries: controller.playList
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
                readonly property bool current: modelData.vurlId === grid.controller.currentPlayUrlId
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
                                          : area.containsMouse ? Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.5) : Qt.rgba(1, 1, 1, 0.4)
                }
                MouseArea {
                    id: area
                    anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor
                    onClicked: grid.controller.switchEpisodeAt(index)
                }
            }
        }
    }
}
