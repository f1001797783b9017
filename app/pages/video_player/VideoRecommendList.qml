import QtQuick
import QtQuick.Layouts
import Velmoro

// "猜你喜欢": opening one reports leaving this video first, then loads it on the same page.
ColumnLayout {
    id: list
    required property PlayerCoreController controller
    visible: controller.recommends.count > 0
    spacing: 0

    RowLayout {
        spacing: 12
        Image {
            objectName: "recommendHeadingIcon"
            Layout.preferredWidth: 24; Layout.preferredHeight: 24
            source: "qrc:/assets/images/icon_logo_mac_40.png"
            sourceSize: Qt.size(48, 48)
        }
        Text { text: Tr.t("猜你喜欢"); color: Theme.textPrimary; font.pixelSize: 22; font.weight: Font.Medium }
    }
    Item { Layout.preferredHeight: 32 }
    Repeater {
        model: list.controller.recommends
        RowLayout {
            id: row
            required property string name
            required property string poster
            required property string score
            required property string update
            required property int index
            Layout.fillWidth: true
            Layout.bottomMargin: 15
            spacing: 15
            NetImageCached {
                Layout.preferredWidth: 105; Layout.preferredHeight: 150
                url: row.poster
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: list.controller.openRecommend(row.index) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 12
                Text {
                    Layout.fillWidth: true; wrapMode: Text.Wrap
                    text: row.name; font.pixelSize: 16; font.weight: Font.Medium
                    color: nameArea.containsMouse ? Theme.accent : Theme.textPrimary
                    MouseArea { id: nameArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: list.controller.openRecommend(row.index) }
                }
                RowLayout {
                    visible: row.update.length > 0 && row.update !== "0"
                    spacing: 6
                    Text { text: Tr.t("更新"); color: Theme.textCaption; font.pixelSize: 13 }
                    Text { text: row.update; color: Theme.textPrimary; font.pixelSize: 13 }
                }
                Text { text: row.score + Tr.t("分"); color: Theme.score; font.pixelSize: 13; font.weight: Font.Medium }
            }
        }
    }
}
