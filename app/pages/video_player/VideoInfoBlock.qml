import QtQuick
import QtQuick.Layouts
import Velmoro

// Title, tags and score, poster and facts of the video.
ColumnLayout {
    id: block
    required property PlayerCoreController controller
    readonly property var info: controller.videoInfo
    visible: controller.hasVideoInfo
    spacing: 0

    Item { Layout.preferredHeight: 40 }
    Text { Layout.fillWidth: true; text: block.info.vodName || ""; color: "white"; font.pixelSize: 22; font.weight: Font.Medium; wrapMode: Text.Wrap }
    Item { Layout.preferredHeight: 30 }
    RowLayout {
        spacing: 0
        Text { text: Tr.t("详情"); color: Theme.accent; font.pixelSize: 14 }
        Item { Layout.preferredWidth: 50 }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: (block.info.videoTag || []).filter(t => t.length > 0)
                Rectangle {
                    required property string modelData
                    width: tag.implicitWidth + 12; height: tag.implicitHeight + 6; radius: 3
                    color: Theme.surfaceRaised
                    Text { id: tag; anchors.centerIn: parent; text: modelData; color: Qt.rgba(1, 1, 1, 0.7); font.pixelSize: 12 }
                }
            }
        }
        Item { Layout.preferredWidth: 12 }
        Text { text: (block.info.vodScroe || "") + Tr.t("分"); color: "#FF9F1A"; font.pixelSize: 14 }
    }
    Item { Layout.preferredHeight: 30 }
    RowLayout {
        spacing: 25
        NetImageCached { Layout.preferredWidth: 216; Layout.preferredHeight: 309; Layout.alignment: Qt.AlignTop; url: block.info.pic || "" }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 22
            Text {
                visible: (block.info.vodTitle || "").length > 0
                Layout.fillWidth: true; wrapMode: Text.Wrap
                text: block.info.vodTitle || ""; color: Qt.rgba(1, 1, 1, 0.7); font.pixelSize: 16
            }
            Repeater {
                model: [["添加：", "vodAddtime"], ["导演：", "vodDirector"], ["主演：", "vodActor"], ["简介：", "vodUseContent"]]
                    .filter(f => (block.info[f[1]] || "").length > 0)
                ScrollableText {
                    required property var modelData
                    Layout.fillWidth: true
                    text: Tr.t(modelData[0]) + block.info[modelData[1]]
                    color: Qt.rgba(1, 1, 1, 0.7)
                    pixelSize: 16
                }
            }
        }
    }
    Item { Layout.preferredHeight: 40 }
}
