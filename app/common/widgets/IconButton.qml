import QtQuick
import QtQuick.Controls
import Velmoro

// A 28-pixel line icon from assets/icons that brightens under the pointer.
Item {
    id: root
    property string icon
    property string tip
    property bool dangerHover: false
    property int iconSize: 22
    readonly property bool hovered: hover.hovered
    signal clicked()

    implicitWidth: 28
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.dangerHover && root.hovered ? Theme.danger : (root.hovered ? Theme.hoverTint : "transparent")
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Image {
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        sourceSize.width: root.iconSize * 2; sourceSize.height: root.iconSize * 2
        source: root.icon.length ? "qrc:/assets/icons/" + root.icon + ".svg" : ""
        opacity: root.hovered ? 1 : 0.82
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: root.clicked() }
    ToolTip.visible: tip.length > 0 && hovered
    ToolTip.text: tip
    ToolTip.delay: 600
}
