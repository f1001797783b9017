import QtQuick
import Velmoro

// One filter choice: white on the green gradient when chosen, grey turning green on hover.
Rectangle {
    id: chip
    required property string key
    required property int index
    required property string name
    required property bool selected
    objectName: "chip_" + key + "_" + index
    width: Math.min(label.implicitWidth + 28, 160)
    height: 32
    radius: 16
    gradient: selected ? chosen : null
    color: "transparent"

    Gradient {
        id: chosen
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#0598D6" }
        GradientStop { position: 1; color: "#46EB86" }
    }
    HoverText {
        id: label
        anchors.fill: parent
        text: chip.name
        pixelSize: 14
        selected: chip.selected
        selectedColor: "#FFFFFF"
        onClicked: SearchResultController.select(chip.key, chip.index)
    }
}
