import QtQuick
import Velmoro

// The downloads page: nothing is downloaded yet, so only the empty state under an empty title.
Item {
    objectName: "downloadPage"
    Text {
        id: title
        anchors { top: parent.top; left: parent.left; margins: 30 }
        text: ""
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 22
    }
    EmptyWidget {
        anchors { top: title.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        text: Tr.t("暂无下载记录")
    }
}
