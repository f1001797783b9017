import QtQuick
import Velmoro

// A keyword search result: poster, highlighted title with tags and score, the information
// lines and "立即播放".
Item {
    id: entry
    required property int index
    required property string name
    required property string poster
    required property string score
    required property var tags
    required property string filmtime
    required property string newContinue
    required property string directed
    required property string actor
    objectName: "searchEntry" + index
    height: 262

    NetImageCached {
        id: posterBox
        width: 182
        height: parent.height
        radius: 6
        url: entry.poster
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: SearchResultController.onSelectSearchResult(entry.index) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Column {
        anchors { left: posterBox.right; leftMargin: 24; right: parent.right; top: parent.top }
        spacing: 0

        Row {
            width: parent.width
            height: 32
            spacing: 10
            Text {
                objectName: "searchEntryTitle"
                width: Math.min(implicitWidth, parent.width - tagRow.width - scoreText.width - 20)
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.StyledText
                text: SearchResultController.highlight(entry.name, SearchResultController.keyword, String(Theme.accent))
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 22
                maximumLineCount: 1
                elide: Text.ElideRight
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: SearchResultController.onSelectSearchResult(entry.index) }
            }
            Row {
                id: tagRow
                spacing: 10
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: entry.tags
                    delegate: Rectangle {
                        required property string modelData
                        width: tagText.implicitWidth + 12
                        height: 22
                        radius: 4
                        color: Theme.surfaceRaised
                        Text {
                            id: tagText
                            anchors.centerIn: parent
                            text: parent.modelData
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
            }
            Text {
                id: scoreText
                anchors.verticalCenter: parent.verticalCenter
                text: entry.score
                color: Theme.scoreGold
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
        }

        Item { width: 1; height: 20 }

        Repeater {
            model: [
                { label: "添加：", value: entry.filmtime },
                { label: "更新：", value: entry.newContinue },
                { label: "导演：", value: entry.directed },
                { label: "主演：", value: entry.actor }
            ]
            delegate: Text {
                required property var modelData
                visible: modelData.value.length > 0
                width: parent ? parent.width : 0
                height: visible ? 30 : 0
                text: Tr.t(modelData.label) + modelData.value
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                elide: Text.ElideRight
            }
        }
    }

    Rectangle {
        objectName: "searchEntryPlay"
        anchors { left: posterBox.right; leftMargin: 24; bottom: parent.bottom }
        width: 140
        height: 44
        radius: 22
        color: "transparent"
        border.color: Theme.accent
        border.width: 1
        Text {
            anchors.centerIn: parent
            text: Tr.t("立即播放")
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 16
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: SearchResultController.onSelectSearchResult(entry.index) }
    }
}
