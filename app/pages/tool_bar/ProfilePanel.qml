import QtQuick
import Velmoro

// The hover card of the profile icon.
Rectangle {
    id: panel
    objectName: "profilePanel"
    width: 300
    height: 130
    radius: 10
    color: Theme.panel
    border.color: Theme.divider
    property bool isUser: false
    property string displayName: Tr.t("游客")
    property string userId: ""

    HoverHandler {
        onHoveredChanged: hovered ? ToolBarController.cancelHideOverlay(ToolBarController.Profile)
                                  : ToolBarController.hideOverlay(ToolBarController.Profile)
    }

    Rectangle {
        id: avatar
        x: 18; y: 16
        width: 40; height: 40; radius: 20
        color: Theme.surfaceRaised
        Image { anchors.centerIn: parent; width: 24; height: 24; sourceSize: Qt.size(48, 48); source: "qrc:/assets/icons/person.svg" }
    }
    Column {
        anchors { left: avatar.right; leftMargin: 12; verticalCenter: avatar.verticalCenter }
        spacing: 4
        Text { text: panel.displayName; color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 15; font.bold: true }
        Text {
            text: Tr.t("UID账号: @id", { id: panel.userId })
            color: Theme.textTertiary; font.family: Theme.fontFamily; font.pixelSize: 12
        }
    }
    Rectangle { x: 18; y: 72; width: parent.width - 36; height: 1; color: Theme.divider }
    Item {
        y: 73
        width: parent.width
        height: parent.height - 73
        HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
        TapHandler {
            onTapped: {
                ToolBarController.hideOverlay()
                AppNavigator.push("/auth")
            }
        }
        Text {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            text: panel.isUser ? Tr.t("登出") : Tr.t("登录/绑定手机号")
            color: rowHover.hovered ? Theme.accent : Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Image {
            anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
            width: 16; height: 16; sourceSize: Qt.size(32, 32)
            source: "qrc:/assets/icons/arrow_right.svg"
        }
    }
}
