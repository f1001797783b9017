import QtQuick
import QtQuick.Controls
import Velmoro

// Every entry of the play list over the right edge of the video, four per row.
Rectangle {
    id: panel
    objectName: "episodePanel"
    required property PlayerCoreController controller
    required property ControlsMenu logic
    width: 330
    color: Theme.mediaShade
    Component.onDestruction: controller.view.forceDisplayControl = false

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: panel.logic.menuEntered()
        onPositionChanged: panel.logic.menuEntered()
        onExited: panel.logic.menuExited()
    }
    GridView {
        id: grid
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        cellWidth: (width + 8) / 4 - 0.01
        cellHeight: 48
        model: panel.controller.episodes
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: tile
            required property string name
            required property bool current
            required property int index
            width: grid.cellWidth; height: grid.cellHeight
            Rectangle {
                width: parent.width - 8; height: 40
                radius: 4
                color: tile.current ? Theme.tileCurrent : Theme.tile
                border.width: tile.current ? 1 : 0
                border.color: Theme.accent
                Text {
                    anchors.fill: parent; anchors.margins: 4
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: tile.name
                    font.pixelSize: 14
                    color: tile.current || tileArea.containsMouse ? Theme.accent : Theme.textSecondary
                }
                MouseArea {
                    id: tileArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: panel.logic.menuEntered()
                    onClicked: panel.controller.switchEpisodeAt(tile.index)
                }
            }
        }
    }
}
