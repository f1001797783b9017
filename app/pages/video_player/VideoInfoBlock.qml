import QtQuick
import QtQuick.Layouts
import Velmoro

// Title, tags and score, poster and facts of the video.
ColumnLayout {
    id: block
    required property PlayerCoreController controller
    readonly property videoInfoView info: controller.videoInfo
    visible: controller.hasVideoInfo
    spacing: 0

    Item { Layout.preferredHeight: 40 }
    Text { Layout.fillWidth: true; text: block.info.name; color: Theme.textPrimary; font.pixelSize: 22; font.weight: Font.Medium; wrapMode: Text.Wrap }
    Item { Layout.preferredHeight: 30 }
    RowLayout {
        spacing: 0
        Image {
            objectName: "infoHeadingIcon"
            Layout.preferredWidth: 27; Layout.preferredHeight: 27
            source: "qrc:/assets/images/icon_video_info.png"
            sourceSize: Qt.size(54, 54)
        }
        Item { Layout.preferredWidth: 6 }
        Text { text: Tr.t("详情"); color: Theme.accent; font.pixelSize: 14 }
        Item { Layout.preferredWidth: 50 }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: block.info.tags
                Rectangle {
                    required property string modelData
                    width: tag.implicitWidth + 12; height: tag.implicitHeight + 6; radius: 3
                    color: Theme.surfaceRaised
                    Text { id: tag; anchors.centerIn: parent; text: modelData; color: Theme.textBody; font.pixelSize: 12 }
                }
            }
        }
        Item { Layout.preferredWidth: 12 }
        Text { text: block.info.score + Tr.t("分"); color: Theme.score; font.pixelSize: 14 }
    }
    Item { Layout.preferredHeight: 30 }
    RowLayout {
        spacing: 25
        NetImageCached { Layout.preferredWidth: 216; Layout.preferredHeight: 309; Layout.alignment: Qt.AlignTop; url: block.info.poster }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 22
            Text {
                visible: block.info.title.length > 0
                Layout.fillWidth: true; wrapMode: Text.Wrap
                text: block.info.title; color: Theme.textBody; font.pixelSize: 16
            }
            Repeater {
                model: [["添加：", block.info.addedAt], ["导演：", block.info.director], ["主演：", block.info.actors],
                        ["简介：", block.info.summary]].filter(f => f[1].length > 0)
                ScrollableText {
                    required property var modelData
                    Layout.fillWidth: true
                    text: Tr.t(modelData[0]) + modelData[1]
                    color: Theme.textBody
                    pixelSize: 16
                }
            }
        }
    }
    Item { Layout.preferredHeight: 40 }
}
