import QtQuick
import QtQuick.Controls
import Velmoro

// Every entry of the play list over the right edge of the video, four per row.
Rectangle {
    id: panel
    required property PlayerCoreController controller
    required property ControlsMenu logic
    width: 330
    color: Qt.rgba(0, 0, 0, 0.6)
    Component.onDestruction: controller.forceDisplayControl = false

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
        model: panel.controller.playList
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            required property var modelData
            required property int index
            width: grid.cellWidth; height: grid.cellHeight
            readonly property bool current: modelData.vurlId === panel.controller.currentPlayUrlId
            Rectangle {
                width: parent.width - 8; height: 40
                radius: 4
                color: current ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.06)
                border.width: current ? 1 : 0
                border.color: Theme.accent
                Text {
                    anchors.fill: parent; anchors.margins: 4
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: modelData.name
                    font.pixelSize: 14
                    color: current || tileArea.containsMouse ? Theme.accent : Qt.rgba(1, 1, 1, 0.6)
                }
                MouseArea {
                    id: tileArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: panel.logic.menuEntered()
                    onClicked: panel.controller.switchEpisodeAt(index)
                }
            }
        }
    }
}
