import QtQuick
import Velmoro

// A clickable text that turns to its hover style under the pointer (200 ms).
Item {
    id: root
    property alias text: label.text
    property bool selected: false
    // Bold under the pointer too, as the selected style is (the short-drama row).
    property bool boldOnHover: false
    property color normalColor: Theme.textMuted
    property color hoverColor: Theme.accent
    property color selectedColor: Theme.accent
    property int pixelSize: 16
    property int maximumLineCount: 1
    property int elide: Text.ElideRight
    property int horizontalAlignment: Text.AlignHCenter
    readonly property bool hovered: hover.hovered
    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "hoverTextLabel"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: root.horizontalAlignment
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        font.bold: root.selected || (root.boldOnHover && root.hovered)
        maximumLineCount: root.maximumLineCount
        elide: root.elide
        color: root.selected ? root.selectedColor : (root.hovered ? root.hoverColor : root.normalColor)
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    // Takes the press, so that nothing under the text (a panel's content, a row below a
    // sliding flyout) gets the same click, and clicks however long the press was held.
    MouseArea { anchors.fill: parent; onClicked: root.clicked() }
}
