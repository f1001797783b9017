import QtQuick
import Velmoro

// A placeholder block with a light band sweeping across it while the real content loads.
// Only while `active`: a finished or failed load leaves a still block (a running animation,
// even an invisible one, keeps the window drawing).
Rectangle {
    id: block
    property bool active: true
    color: Theme.hoverTint
    clip: true
    Rectangle {
        id: band
        width: Math.max(block.width, 24)
        height: block.height
        visible: block.active
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: Theme.shimmer }
            GradientStop { position: 1; color: "transparent" }
        }
        NumberAnimation on x {
            from: -band.width; to: block.width
            duration: 1200
            loops: Animation.Infinite
            running: block.active && block.visible
        }
    }
}
