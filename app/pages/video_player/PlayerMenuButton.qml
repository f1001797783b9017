import QtQuick
import Qt5Compat.GraphicalEffects
import Velmoro

// A menu button of the bottom bar (speed, resolution): the menu opens upwards.
Item {
    id: button
    required property PlayerCoreController controller
    property alias menu: logic
    property string label
    property string iconSource
    property var rows: []          // texts
    property int currentRow: -1
    property int closeDelay: 1000
    signal chosen(int index)
    implicitWidth: Math.max(40, text.implicitWidth + 12)
    implicitHeight: 40

    ControlsMenu { id: logic; controller: button.controller; closeDelay: button.closeDelay }

    Image {
        id: icon
        anchors.centerIn: parent
        visible: button.iconSource.length > 0 && status === Image.Ready
        source: button.iconSource.length > 0 ? "qrc:/" + button.iconSource : ""
        width: 40; height: 20; fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(80, 40)
        opacity: logic.open ? 1 : 0.7
        // Accent while the menu is open, like the text buttons.
        // The software renderer has no shaders: there the open menu shows by full opacity alone.
        layer.enabled: logic.open && icon.GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: ColorOverlay { color: Theme.accent }
    }
    Text {
        id: text
        anchors.centerIn: parent
        visible: button.iconSource.length === 0 || icon.status !== Image.Ready
        text: button.label
        font.pixelSize: 14
        color: logic.open ? Theme.accent : Theme.textBody
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: logic.press()
        onEntered: logic.buttonEntered()
        onExited: logic.buttonExited()
    }
    Rectangle {
        visible: logic.open
        width: 120
        height: column.implicitHeight + 12
        x: (button.width - width) / 2
        y: button.height - 50 - height
        radius: 6
        color: Theme.menu
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: logic.menuEntered()
            onPositionChanged: logic.menuEntered()
            onExited: logic.menuExited()
        }
        Column {
            id: column
            anchors.centerIn: parent
            Repeater {
                model: button.rows
                Text {
                    required property string modelData
                    required property int index
                    width: 110; height: 32
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                    text: modelData
                    font.pixelSize: 14
                    color: index === button.currentRow || rowArea.containsMouse ? Theme.accent : Theme.textPrimary
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: logic.menuEntered()
                        onClicked: { button.chosen(index); logic.close() }
                    }
                }
            }
        }
    }
}
