import QtQuick
import Velmoro

// The empty state of a list: grey text, 50 below the top.
Item {
    property string text
    property bool compact: false
    Text {
        objectName: "emptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.compact ? (parent.height - height) / 2 : 50
        text: parent.compact ? Tr.t("没有内容哦") : parent.text
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: parent.compact ? 14 : 22
    }
}
