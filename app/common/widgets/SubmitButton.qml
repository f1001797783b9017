import QtQuick
import Velmoro

// Full-width form button: blue-to-green when enabled, flat dark green when not.
Rectangle {
    id: root
    property alias text: label.text
    property int pixelSize: 16
    signal clicked()

    implicitHeight: 48
    radius: 8
    gradient: root.enabled ? active : null
    color: "#284E43"

    Gradient {
        id: active
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#0598D6" }
        GradientStop { position: 1; color: "#46EB86" }
    }
    Text {
        id: label
        anchors.centerIn: parent
        color: "#FFFFFF"
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        font.weight: Font.Medium
    }
    TapHandler { enabled: root.enabled; onTapped: root.clicked() }
}
