import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmoro

// The comments of the video with the comment box.
ColumnLayout {
    id: block
    required property VideoPlayerController controller
    spacing: 0

    RowLayout {
        spacing: 0
        Image {
            objectName: "commentHeadingIcon"
            Layout.preferredWidth: 48; Layout.preferredHeight: 48
            source: "qrc:/assets/images/icon_video_comment.png"
            sourceSize: Qt.size(96, 96)
        }
        Item { Layout.preferredWidth: 8 }
        Text { text: Tr.t("评论区"); color: Theme.textPrimary; font.pixelSize: 22 }
        Text {
            Layout.leftMargin: 5
            visible: block.controller.commentTotal !== 0; text: "(" + block.controller.commentTotal + ")"; color: Theme.textPrimary; font.pixelSize: 13
        }
    }
    Item { Layout.preferredHeight: 20 }
    Rectangle {
        objectName: "commentBox"
        Layout.fillWidth: true
        implicitHeight: Math.max(44, inputScroll.height + 16)
        radius: 6
        color: Theme.commentStrip
        FontMetrics { id: inputMetrics; font: input.font }
        RowLayout {
            anchors.fill: parent; anchors.margins: 8
            spacing: 10
            // One to three lines; a longer comment scrolls inside the box.
            ScrollView {
                id: inputScroll
                objectName: "commentInputScroll"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(input.implicitHeight,
                                                 Math.ceil(3 * inputMetrics.lineSpacing + input.topPadding + input.bottomPadding))
                TextArea {
                    id: input
                    objectName: "commentInput"
                    Connections { target: block.controller; function onCommentBoxCleared() { input.clear() } }
                    placeholderText: Tr.t("请在此发表您的评论/吐槽")
                    placeholderTextColor: Theme.textTertiary
                    color: Theme.textPrimary; font.pixelSize: 14
                    wrapMode: TextEdit.Wrap
                    background: null
                }
            }
            Rectangle {
                implicitWidth: send.implicitWidth + 24; implicitHeight: 32; radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.sendGradientStart }
                    GradientStop { position: 1; color: Theme.accent }
                }
                Text { id: send; anchors.centerIn: parent; text: Tr.t("发送"); color: Theme.textPrimary; font.pixelSize: 14 }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: block.controller.onSendComment(input.text) }
            }
        }
    }
    Item { Layout.preferredHeight: 40 }
    Repeater {
        model: block.controller.comments
        // Rows are built between frames: a page of comments built at once held the window still.
        delegate: Loader {
            id: comment
            required property string author
            required property string avatar
            required property string content
            required property string date
            required property string likes
            Layout.fillWidth: true
            Layout.bottomMargin: 40
            asynchronous: true
            sourceComponent: RowLayout {
                spacing: 16
                Rectangle {
                    Layout.preferredWidth: 48; Layout.preferredHeight: 48; Layout.alignment: Qt.AlignTop
                    radius: 24; color: Theme.surfaceRaised; clip: true
                    Image { anchors.fill: parent; source: comment.avatar; fillMode: Image.PreserveAspectCrop; asynchronous: true }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text { text: comment.author; color: Theme.textTertiary; font.pixelSize: 16 }
                    Item { Layout.preferredHeight: 12 }
                    Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: comment.content; color: Theme.textSecondary; font.pixelSize: 16 }
                    Item { Layout.preferredHeight: 15 }
                    RowLayout {
                        spacing: 0
                        Text { text: comment.date; color: Theme.textTertiary; font.pixelSize: 14 }
                        Item { Layout.preferredWidth: 140 }
                        Row {
                            Layout.preferredWidth: 100
                            spacing: 10
                            Image {
                                objectName: "likeIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18; height: 18; opacity: 0.4
                                source: "qrc:/assets/icons/ic_thumb_up_outlined.svg"
                                sourceSize: Qt.size(18, 18)
                            }
                            Text { text: comment.likes; color: Theme.textTertiary; font.pixelSize: 14; maximumLineCount: 1 }
                        }
                    }
                }
            }
        }
    }
}
