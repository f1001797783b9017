import QtQuick
import Velmoro

// The tool bar's hot searches; a click starts a search for that keyword.
Rectangle {
    color: Theme.panel
    radius: 8
    implicitHeight: list.implicitHeight + 30

    Column {
        id: list
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 15 }
        spacing: 6
        Text {
            text: Tr.t("热门搜索：")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 18
            bottomPadding: 6
        }
        Repeater {
            model: ToolBarController.hotKeywords
            delegate: Rectangle {
                id: row
                required property int index
                required property string modelData
                objectName: "hotRow" + index
                width: parent ? parent.width : 0
                height: 36
                radius: 4
                color: rowHover.hovered ? Theme.accentHover : "transparent"
                Rectangle {
                    id: badge
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                    width: 22; height: 22
                    radius: 3
                    color: row.index < 3 ? Theme.accent : Theme.surfaceRaised
                    Text {
                        anchors.centerIn: parent
                        text: row.index + 1
                        color: row.index < 3 ? Theme.textOnAccent : Theme.textSecondary
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text {
                    anchors { left: badge.right; leftMargin: 12; right: parent.right; verticalCenter: parent.verticalCenter }
                    text: row.modelData
                    color: rowHover.hovered ? Theme.accent : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: ToolBarController.onSearch(row.modelData) }
            }
        }
    }
}
