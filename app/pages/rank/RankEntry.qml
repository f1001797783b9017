import QtQuick
import Velmoro

// An entry: place number, the preview box (playing the clip while the pointer is over it) and
// the text column.
Item {
    id: entry
    required property int index
    required property string title
    required property string score
    required property string subtitle
    required property string releaseDate
    required property string continueText
    required property string director
    required property string actor
    required property string picture
    required property bool hasPreview
    objectName: "rankEntry" + index
    readonly property bool previewing: RankController.previewIndex === index && RankController.previewOutput !== null
    readonly property bool previewShown: previewing && RankController.previewShowing

    Text {
        id: place
        objectName: "rankPlace"
        width: 56
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: entry.index + 1
        color: entry.index === 0 ? Theme.rankFirst : entry.index === 1 ? Theme.rankSecond : entry.index === 2 ? Theme.rankThird : Theme.rankOther
        font.pixelSize: 32
        font.bold: true
        font.italic: true
    }

    Rectangle {
        id: box
        objectName: "rankPreviewBox"
        anchors { left: place.right; top: parent.top; bottom: parent.bottom }
        width: height * 0.6944
        radius: 8
        color: Theme.cardTint
        clip: true
        // The picture stays until the clip draws its first frame.
        NetImageCached {
            anchors.fill: parent
            url: entry.picture
            visible: !entry.previewShown
        }
        // The clip covers the box: a landscape video cropped to its centre.
        VideoView {
            id: previewVideo
            objectName: "rankPreviewVideo"
            visible: entry.previewShown
            height: parent.height
            width: height * 16 / 9
            anchors.centerIn: parent
            output: entry.previewing ? RankController.previewOutput : null
        }
        HoverHandler {
            onHoveredChanged: hovered ? RankController.enterPreview(entry.index) : RankController.leavePreview(entry.index)
        }
        // The poster is part of the entry: a click on it opens the video too.
        MouseArea {
            objectName: "rankPreviewClick"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: RankController.onSelectRankItem(entry.index)
        }
        // At shutdown the controller may be gone before the delegates.
        Component.onDestruction: if (RankController) RankController.leavePreview(entry.index)
    }

    Column {
        anchors { left: box.right; leftMargin: 20; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 6

        Row {
            width: parent.width
            spacing: 10
            Text {
                objectName: "rankEntryTitle"
                width: Math.min(implicitWidth, parent.width - scoreText.width - 10)
                text: entry.title
                color: titleHover.hovered ? Theme.accent : Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.bold: true
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                id: scoreText
                objectName: "rankEntryScore"
                visible: entry.score.length > 0
                text: entry.score
                color: Theme.scoreGold
                font.pixelSize: 20
                font.bold: true
            }
        }
        Repeater {
            model: [
                { name: "subtitle", text: entry.subtitle },
                { name: "date", text: entry.releaseDate.length > 0 ? Tr.t("上映日期：@date", { date: entry.releaseDate }) : "" },
                { name: "continue", text: entry.continueText.length > 0 ? Tr.t("更新：@continue", { continue: entry.continueText }) : "" },
                { name: "director", text: entry.director.length > 0 ? Tr.t("导演：@director", { director: entry.director }) : "" },
                { name: "actor", text: entry.actor.length > 0 ? Tr.t("主演：@actor", { actor: entry.actor }) : "" }
            ]
            delegate: Text {
                required property var modelData
                objectName: "rankLine_" + modelData.name
                visible: modelData.text.length > 0
                width: parent ? parent.width : 0
                text: modelData.text
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 14
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
    // The text column opens the video, as the poster does.
    Item {
        anchors { left: box.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        HoverHandler { id: titleHover; cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RankController.onSelectRankItem(entry.index) }
    }
}
