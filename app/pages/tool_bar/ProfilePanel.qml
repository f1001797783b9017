import QtQuick
import Velmoro

// The hover card of the profile icon: who is signed in, and sign out or sign in.
Rectangle {
    id: panel
    objectName: "profilePanel"
    width: 300
    height: 130
    radius: 10
    color: Theme.panel
    border.color: Theme.divider

    HoverHandler {
        onHoveredChanged: hovered ? ToolBarController.cancelHideOverlay(ToolBarController.Profile)
                                  : ToolBarController.hideOverlay(ToolBarController.Profile)
    }

    ProfileAvatar {
        id: avatar
        x: 18; y: 16
        width: 40; height: 40
        radius: 20
        backdrop: Theme.panel
        source: ToolBarController.profileAvatar
        loading: ToolBarController.profileLoading
    }
    Column {
        anchors { left: avatar.right; leftMargin: 12; right: parent.right; rightMargin: 18; verticalCenter: avatar.verticalCenter }
        spacing: 6
        visible: !ToolBarController.profileLoading
        Text {
            objectName: "profileName"
            width: parent.width
            text: ToolBarController.profileName
            elide: Text.ElideRight
            color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 15; font.bold: true
        }
        Text {
            objectName: "profileUid"
            width: parent.width
            text: Tr.t("UID账号: @id", { id: ToolBarController.profileId })
            elide: Text.ElideRight
            color: Theme.textTertiary; font.family: Theme.fontFamily; font.pixelSize: 12
        }
    }
    // Skeleton of the two lines while the user information loads.
    Column {
        anchors { left: avatar.right; leftMargin: 12; verticalCenter: avatar.verticalCenter }
        spacing: 8
        visible: ToolBarController.profileLoading
        Repeater {
            model: [120, 90]
            Rectangle {
                required property int modelData
                width: modelData; height: 12; radius: 3
                color: Theme.surfaceRaised
            }
        }
    }

    Rectangle { x: 18; y: 72; width: parent.width - 36; height: 1; color: Theme.divider }
    Item {
        objectName: "profileAction"
        y: 73
        width: parent.width
        height: parent.height - 73
        HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: ToolBarController.onProfileAction() }
        Text {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            text: ToolBarController.isUser ? Tr.t("登出") : Tr.t("登录/绑定手机号")
            color: rowHover.hovered ? Theme.accent : Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Image {
            anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
            width: 16; height: 16; sourceSize.width: 16; sourceSize.height: 16
            source: "qrc:/assets/icons/arrow_right.svg"
        }
    }
}
