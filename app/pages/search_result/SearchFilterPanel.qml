import QtQuick
import Velmoro

// The keyword chip and result count, then one scrolling row of chips per filter.
Rectangle {
    id: panel
    color: Theme.panel
    radius: 8
    implicitHeight: rows.implicitHeight + 30

    Column {
        id: rows
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 15 }
        spacing: 12

        Row {
            spacing: 20
            height: 32
            Rectangle {
                objectName: "searchKeywordChip"
                visible: SearchResultController.keyword.length > 0
                height: 32
                width: keywordText.implicitWidth + 50
                radius: 16
                color: Theme.surfaceRaised
                Text {
                    id: keywordText
                    anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                    text: SearchResultController.keyword
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Text {
                    objectName: "searchKeywordClose"
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    text: "✕"
                    color: closeHover.hovered ? Theme.accent : Theme.textSecondary
                    font.pixelSize: 14
                    HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: SearchResultController.onCloseSearch() }
                }
            }
            Text {
                objectName: "searchTotal"
                visible: SearchResultController.hasTotal
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t("共@num个搜索结果", { num: SearchResultController.total })
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }

        Repeater {
            model: SearchResultController.filterRows
            delegate: ListView {
                required property string key
                required property GadgetListModel chips
                objectName: "filterRow_" + key
                width: parent ? parent.width : 0
                height: 32
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: chips
                delegate: SearchFilterChip {}
            }
        }
    }
}
