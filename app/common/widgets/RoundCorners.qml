import QtQuick
import Velmoro

// Rounds the picture under it by painting its corners in the colour around it: a ring whose
// inner edge has the radius. No shader and no offscreen layer, so it draws the same on every
// renderer, the software one included.
Item {
    id: corners
    property real radius: 0
    property color backdrop: Theme.background
    // Reaches past the corners' deepest point (radius x (1 - 1/sqrt 2)) with room for smoothing.
    readonly property real ring: Math.ceil(corners.radius * 0.3) + 2

    Rectangle {
        anchors.fill: parent
        anchors.margins: -corners.ring
        radius: corners.radius + corners.ring
        color: "transparent"
        border.width: corners.ring
        border.color: corners.backdrop
        antialiasing: true
    }
}
