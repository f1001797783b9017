import QtQuick
import QtQuick.Controls
import Velmoro

// The watch-history tab: a grid of the most recent records, continue watching by a click,
// delete by the button.
Item {
    id: page
    objectName: "historyPage"

    EmptyWidget {
        objectName: "historyEmpty"
        anchors.fill: parent
        visible: HistoryController.histories.count === 0
        text: Tr.t("暂无观看记录")
    }

    Rectangle {
        anchors { fill: parent; leftMargin: 50; rightMargin: 50 }
        visible: HistoryController.histories.count > 0
        color: Theme.listPanel

        GridView {
            id: grid
            objectName: "historyGrid"
            readonly property int columns: HistoryController.columns(width + 40)
            anchors { fill: parent; margins: 20 }
            clip: true
            cellWidth: width / columns
            cellHeight: 352 + 30
            model: HistoryController.histories
            signal selected(int index)
            signal deleted(int index)
            onSelected: index => HistoryController.onSelectHistory(index)
            onDeleted: index => HistoryController.deleteAt(index)
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: tile
                required property int index
                required property string vodName
                required property string vodPic
                required property string episode
                required property string nowTime
                required property string newContinue
                width: GridView.view.cellWidth - 20
                height: 352

                // The whole tile continues watching; the delete button takes its own clicks.
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: tile.GridView.view.selected(tile.index) }
                HoverHandler { cursorShape: Qt.PointingHandCursor }

                Column {
                    anchors.fill: parent
                    Item {
                        width: parent.width
                        height: parent.height - 12 - nameText.height - 4 - episodeRow.height - 12 - 36
                        NetImageCached { anchors.fill: parent; url: tile.vodPic }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 50
                            gradient: Gradient {
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 1; color: Theme.posterShade }
                            }
                        }
                        Text {
                            anchors { right: parent.right; bottom: parent.bottom; rightMargin: 8; bottomMargin: 6 }
                            text: tile.newContinue
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                    Item { width: 1; height: 12 }
                    Text {
                        id: nameText
                        width: parent.width
                        text: tile.vodName
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textBody
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                    }
                    Item { width: 1; height: 4 }
                    Item {
                        id: episodeRow
                        width: parent.width
                        height: 20
                        Text {
                            anchors { left: parent.left; right: timeText.left; rightMargin: 4 }
                            text: Tr.t("看至@episode", { episode: tile.episode })
                            elide: Text.ElideRight
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            id: timeText
                            anchors.right: parent.right
                            text: tile.nowTime
                            horizontalAlignment: Text.AlignRight
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                    Item { width: 1; height: 12 }
                    Rectangle {
                        objectName: "historyDelete"
                        width: 88; height: 36
                        color: Theme.pill
                        Text {
                            anchors.centerIn: parent
                            text: Tr.t("删除")
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: tile.GridView.view.deleted(tile.index)
                        }
                    }
                }
            }
        }
    }
}
