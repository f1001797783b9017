import QtQuick
import Velmoro

// Stands in for a section whose screen is not built yet.
Item {
    property string title

    Text {
        anchors.centerIn: parent
        text: parent.title
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 22
    }
}
