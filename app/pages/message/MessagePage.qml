import QtQuick
import QtQuick.Controls
import Velmoro

// The message tab: the account's system messages, each with its time, text and optional link.
Item {
    id: page
    objectName: "messagePage"

    EmptyWidget {
        objectName: "messageEmpty"
        anchors.fill: parent
        visible: MessageController.messages.count === 0
        text: Tr.t("暂无消息")
    }

    IRefresh {
        id: list
        objectName: "messageList"
        anchors { fill: parent; leftMargin: 50; rightMargin: 50; topMargin: 10 }
        visible: MessageController.messages.count > 0
        owner: MessageController
        model: MessageController.messages
        signal openUrl(string url)
        onOpenUrl: url => MessageController.onOpenUrl(url)
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: entry
            required property int index
            required property string title
            required property string time
            required property string content
            required property bool hasContent
            required property string endName
            required property string endUrl
            width: ListView.view.width
            height: body.height + 33

            Column {
                id: body
                anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 16 }
                spacing: 8
                Item {
                    width: parent.width
                    height: titleText.height
                    Text {
                        id: titleText
                        anchors { left: parent.left; right: timeText.left; rightMargin: 20 }
                        text: entry.title
                        elide: Text.ElideRight
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Text {
                        id: timeText
                        objectName: "messageTime"
                        anchors.right: parent.right
                        text: entry.time
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
                Text {
                    visible: entry.hasContent
                    width: parent.width
                    text: entry.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    visible: entry.endName.length > 0
                    width: parent.width
                    text: entry.endName
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    objectName: "messageLink"
                    visible: entry.endUrl.length > 0
                    width: parent.width
                    text: entry.endUrl
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    color: linkArea.containsMouse ? Theme.accent : Theme.link
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.underline: linkArea.containsMouse
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: entry.ListView.view.openUrl(entry.endUrl)
                    }
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: Theme.divider
            }
        }
    }
}
