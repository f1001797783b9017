import QtQuick
import QtQuick.Controls
import Velmoro

// One entry of the about page: icon, title and a content line.
Rectangle {
    id: entry
    property string icon
    property string title
    property string content
    property bool clickable: false
    property bool busy: false
    signal clicked()

    width: parent ? parent.width : 600
    height: 76
    radius: 12
    color: area.containsMouse && clickable ? Theme.surfaceRaised : Theme.surface

    Image {
        id: glyph
        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        width: 32; height: 32
        sourceSize: Qt.size(32, 32)
        source: entry.icon
    }
    Column {
        anchors { left: glyph.right; leftMargin: 18; right: parent.right; rightMargin: 60; verticalCenter: parent.verticalCenter }
        spacing: 6
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: entry.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 18
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: entry.content
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }
    BusyIndicator {
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: 28; height: 28
        visible: entry.busy
        running: visible
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: entry.clickable
        enabled: entry.clickable
        cursorShape: entry.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: entry.clicked()
    }
}
