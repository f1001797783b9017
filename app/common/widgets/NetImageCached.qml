import QtQuick
import QtQuick.Controls
import Velmoro

// A network image through the disk cache, covering its box, with loading and error states.
Rectangle {
    id: root
    property string url
    implicitWidth: 48
    implicitHeight: 48
    color: url.length === 0 ? Qt.rgba(0, 0, 0, 0.2) : "transparent"
    clip: true

    Image {
        id: image
        anchors.fill: parent
        source: root.url
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        // Decoded at the size shown (Qt scales by the screen's pixel ratio itself).
        sourceSize.width: root.width; sourceSize.height: root.height
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: Math.min(32, root.width / 2); height: width
        running: image.status === Image.Loading
        visible: running
        palette.dark: Qt.rgba(1, 1, 1, 0.7)
    }
    Image {
        anchors.centerIn: parent
        visible: image.status === Image.Error
        width: Math.min(28, root.width / 2); height: width
        sourceSize.width: 56; sourceSize.height: 56
        source: "qrc:/assets/icons/image_error.svg"
        opacity: 0.7
    }
}
