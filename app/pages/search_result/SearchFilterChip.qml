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
    // A plain fill: the software renderer draws no horizontal gradient.
    color: selected ? Theme.chipSelected : "transparent"
    HoverText {
        id: label
        anchors.fill: parent
        text: chip.name
        pixelSize: 14
        selected: chip.selected
        selectedColor: Theme.textPrimary
        onClicked: SearchResultController.select(chip.key, chip.index)
    }
}
