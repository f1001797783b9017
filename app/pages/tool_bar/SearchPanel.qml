import QtQuick
import Velmoro

// The hot-search drop-down under the search field.
Rectangle {
    id: panel
    objectName: "searchPanel"
    width: 300
    height: 334
    radius: 10
    color: Theme.panel
    border.color: Theme.divider

    Text {
        id: heading
        x: 18; y: 16
        text: Tr.t("热门搜索：")
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    ListView {
        anchors { top: heading.bottom; topMargin: 10; left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 10 }
        clip: true
        model: ToolBarController.hotKeywords
        delegate: Rectangle {
            id: hotRow
            required property string modelData
            required property int index
            width: ListView.view.width
            height: 36
            color: rowHover.hovered ? Theme.accentHover : "transparent"
            Rectangle {
                id: badge
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20; radius: 4
                color: hotRow.index < 3 ? Theme.accent : Theme.rankBadge
                Text {
                    anchors.centerIn: parent
                    text: hotRow.index + 1
                    color: hotRow.index < 3 ? Theme.textOnAccent : Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.bold: true
                }
            }
            Text {
                anchors { left: badge.right; leftMargin: 12; right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                text: hotRow.modelData
                elide: Text.ElideRight
                color: rowHover.hovered ? Theme.accent : Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: ToolBarController.onSearch(hotRow.modelData) }
        }
    }
}
