import QtQuick
import Velmoro

// A plain titled bar.
Rectangle {
    property string title
    height: 56
    color: Theme.chrome
    Text {
        anchors.centerIn: parent
        text: parent.title
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Medium
    }
}
