import QtQuick
import Velmoro

// A 24 x 24 tool-bar shortcut: under the pointer the icon shrinks and rises while its label
// slides up and fades in (200 ms, ease-out).
Item {
    id: root
    property string icon
    property string label
    property color color: Theme.iconIdle
    property real progress: hover.hovered ? 1 : 0
    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    Behavior on progress { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

    Item {
        id: box
        anchors.centerIn: parent
        width: 24
        height: 24

        Image {
            width: 24
            height: 24
            sourceSize.width: 48; sourceSize.height: 48
            source: root.icon.length ? "qrc:/assets/icons/" + root.icon + ".svg" : ""
            scale: 1 - (1 - 0.4167) * root.progress
            y: -24 / 3 * root.progress
        }
        Text {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            color: root.color
            font.family: Theme.fontFamily
            font.pixelSize: 9
            opacity: root.progress
            y: box.height - height + (1 - root.progress) * height
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: root.clicked() }
}
