import QtQuick
import QtQuick.Shapes
import Velmoro

// Full-width form button: a diagonal blue-to-green gradient when enabled, flat dark green when
// not. Rectangle gradients run only across or down, so the enabled face is a rounded shape.
Rectangle {
    id: root
    property alias text: label.text
    property int pixelSize: 16
    signal clicked()

    implicitHeight: 48
    radius: 8
    color: root.enabled ? "transparent" : Theme.submitDisabled

    Shape {
        id: face
        objectName: "submitGradient"
        anchors.fill: parent
        visible: root.enabled
        readonly property real r: Math.min(root.radius, width / 2, height / 2)
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                objectName: "submitGradientFill"
                x1: 0; y1: 0
                x2: face.width; y2: face.height
                GradientStop { position: 0; color: Theme.gradientStart }
                GradientStop { position: 1; color: Theme.gradientEnd }
            }
            startX: face.r; startY: 0
            PathLine { x: face.width - face.r; y: 0 }
            PathArc { x: face.width; y: face.r; radiusX: face.r; radiusY: face.r }
            PathLine { x: face.width; y: face.height - face.r }
            PathArc { x: face.width - face.r; y: face.height; radiusX: face.r; radiusY: face.r }
            PathLine { x: face.r; y: face.height }
            PathArc { x: 0; y: face.height - face.r; radiusX: face.r; radiusY: face.r }
            PathLine { x: 0; y: face.r }
            PathArc { x: face.r; y: 0; radiusX: face.r; radiusY: face.r }
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        font.weight: Font.Medium
    }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; enabled: root.enabled; onTapped: root.clicked() }
}
