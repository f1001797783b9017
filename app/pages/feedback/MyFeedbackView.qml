import QtQuick
import QtQuick.Controls
import Velmoro

// The earlier feedback, each with its state and the service's reply.
Item {
    id: view
    objectName: "myFeedbackView"
    property MyFeedbackController controller

    EmptyWidget {
        anchors.fill: parent
        visible: !view.controller || view.controller.feedbacks.count === 0
        compact: true
    }

    ListView {
        objectName: "myFeedbackList"
        anchors { fill: parent; leftMargin: 24; rightMargin: 24; bottomMargin: 16 }
        clip: true
        spacing: 12
        model: view.controller ? view.controller.feedbacks : null
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: entry
            required property string addTime
            required property string content
            required property string reply
            width: ListView.view.width
            height: column.height + 28
            radius: 10
            color: Theme.surfaceRaised
            Column {
                id: column
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                spacing: 6
                Text {
                    text: Tr.t("反馈类型: ") + (entry.reply.length > 0 ? Tr.t("已回复") : Tr.t("未回复"))
                    color: entry.reply.length > 0 ? Theme.accent : Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Text {
                    text: Tr.t("反馈时间: ") + entry.addTime
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Text {
                    width: parent.width
                    text: Tr.t("反馈内容: ") + entry.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    objectName: "feedbackReply"
                    visible: entry.reply.length > 0
                    width: parent.width
                    text: entry.reply
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
            }
        }
    }
}
