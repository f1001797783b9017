import QtQuick
import Velmoro

// A plain titled bar: a light bar with a black title, so that the title reads.
Rectangle {
    property string title
    height: 56
    color: Theme.appBar
    Text {
        objectName: "appBarTitle"
        anchors.centerIn: parent
        text: parent.title
        color: Theme.appBarTitle
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Medium
    }
}
