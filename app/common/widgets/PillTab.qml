import QtQuick
import Velmoro

// Rounded pill tabs, 20 apart; the selected one is lighter with white text.
Row {
    id: root
    property var tabs: []
    property int currentIndex: 0
    property color textColor: Theme.textSecondary
    signal tabTapped(int index)
    spacing: 20

    Repeater {
        model: root.tabs
        Rectangle {
            required property string modelData
            required property int index
            readonly property bool selected: index === root.currentIndex
            width: label.implicitWidth + 36
            height: 36
            radius: height / 2
            color: selected ? Theme.pillSelected : Theme.pill
            Text {
                id: label
                anchors.centerIn: parent
                text: parent.modelData
                color: parent.selected ? Theme.textPrimary : root.textColor
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: root.tabTapped(parent.index) }
        }
    }
}
