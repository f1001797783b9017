import QtQuick
import QtQuick.Controls
import Velmoro

// The settings tab: the two playback switches, each with "开启" or "关闭".
Item {
    id: page
    objectName: "settingPage"

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 50 }
        spacing: 24
        Text {
            text: Tr.t("设置")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.bold: true
        }
        SettingRow {
            objectName: "autoSkipRow"
            label: Tr.t("自动跳过片头片尾")
            checked: SettingController.autoSkip
            onToggled: value => SettingController.toggleAutoSkip(value)
        }
        SettingRow {
            objectName: "autoPlayNextRow"
            label: Tr.t("自动播放下一集")
            checked: SettingController.autoPlayNext
            onToggled: value => SettingController.toggleAutoPlayNext(value)
        }
        Row {
            spacing: 16
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 220
                text: Tr.t("下载位置")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 18
            }
            SubmitButton {
                objectName: "openDownloads"
                anchors.verticalCenter: parent.verticalCenter
                width: 120; height: 36
                pixelSize: 14
                text: Tr.t("下载管理")
                onClicked: AppNavigator.push("/download")
            }
        }
    }

    component SettingRow: Row {
        id: row
        property string label
        property bool checked
        signal toggled(bool value)
        spacing: 16
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 220
            text: row.label
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 18
        }
        Switch {
            anchors.verticalCenter: parent.verticalCenter
            checked: row.checked
            onToggled: row.toggled(checked)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.checked ? Tr.t("开启") : Tr.t("关闭")
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 16
        }
    }
}
