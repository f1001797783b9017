import QtQuick
import QtQuick.Dialogs
import Velmoro

// The downloads page: where downloads go (with a way to change it), then the empty state
// under an empty title, as nothing is downloaded yet.
Item {
    objectName: "downloadPage"

    Rectangle { anchors.fill: parent; color: Theme.background }

    Image {
        id: back
        objectName: "downloadBack"
        anchors { top: parent.top; left: parent.left; margins: 24 }
        width: 28; height: 28
        sourceSize: Qt.size(28, 28)
        source: "qrc:/assets/icons/arrow_left.svg"
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: AppNavigator.pop() }
    }

    Column {
        id: folder
        anchors { top: back.bottom; left: parent.left; right: parent.right; margins: 30 }
        spacing: 8
        Row {
            spacing: 16
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t("下载位置")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            Text {
                objectName: "downloadFolder"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, folder.width - 300)
                elide: Text.ElideMiddle
                text: DownloadStore.downloadPath
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            SubmitButton {
                objectName: "downloadFolderChange"
                anchors.verticalCenter: parent.verticalCenter
                width: 96; height: 36
                pixelSize: 14
                text: Tr.t("更改")
                onClicked: picker.open()
            }
        }
        Text {
            objectName: "downloadFolderIssue"
            visible: DownloadStore.folderIssue.length > 0
            text: Tr.t(DownloadStore.folderIssue)
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }

    Text {
        id: title
        anchors { top: folder.bottom; left: parent.left; margins: 30 }
        text: ""
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 22
    }
    EmptyWidget {
        anchors { top: title.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        text: Tr.t("暂无下载记录")
    }

    FolderDialog {
        id: picker
        objectName: "downloadFolderPicker"
        title: Tr.t("选择下载目录")
        currentFolder: "file://" + DownloadStore.downloadPath
        onAccepted: DownloadStore.chooseFolder(selectedFolder)
    }
}
