import QtQuick
import QtQuick.Controls
import Velmoro

// A network image through the disk cache, covering its box, with loading and error states.
Rectangle {
    id: root
    property string url
    implicitWidth: 48
    implicitHeight: 48
    color: url.length === 0 ? Theme.imagePlaceholder : "transparent"
    clip: true

    // Decoded at the size shown (Qt scales by the screen's pixel ratio itself).
    SteadyImage {
        id: image
        anchors.fill: parent
        url: root.url
        fillMode: Image.PreserveAspectCrop
        cache: true
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: Math.min(32, root.width / 2); height: width
        // Also hidden with its box: the style's spinner turns while running, shown or not.
        running: image.status === Image.Loading && root.visible
        visible: running
        palette.dark: Theme.imageSpinner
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
