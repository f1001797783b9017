import QtQuick
import Velmoro

// A text that scrolls inside a three-line box when it is longer than three lines.
Item {
    id: root
    property alias text: label.text
    property color color: Theme.textSecondary
    property int pixelSize: 14
    // Every line is exactly this tall, so the box holds three whole lines.
    readonly property real lineHeight: 1.2 * pixelSize
    // Measured at the full width: deciding on the label, whose width gives way to the scroll
    // bar when it overflows, would feed back into itself (a binding loop).
    readonly property bool overflows: measure.lineCount > 3

    Text {
        id: measure
        visible: false
        width: root.width
        text: label.text
        wrapMode: Text.Wrap
        font: label.font
        lineHeightMode: Text.FixedHeight
        lineHeight: root.lineHeight
    }

    implicitHeight: overflows ? 3 * lineHeight : Math.max(label.implicitHeight, lineHeight + 8)

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.rightMargin: root.overflows ? 10 : 0
        contentHeight: label.implicitHeight
        clip: true
        interactive: root.overflows
        boundsBehavior: Flickable.StopAtBounds
        Text {
            id: label
            width: flick.width
            wrapMode: Text.Wrap
            color: root.color
            font.family: Theme.fontFamily
            font.pixelSize: root.pixelSize
            lineHeightMode: Text.FixedHeight
            lineHeight: root.lineHeight
        }
    }
    CustomSideScrollbar {
        visible: root.overflows
        flickable: flick
        anchors.right: root.right
        trackWidth: 6
        thumbColor: Theme.withAlpha(root.color, 0.5)
    }
}
