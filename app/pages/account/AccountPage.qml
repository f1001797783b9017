import QtQuick
import QtQuick.Layouts
import Velmoro

// The account page: the user's header with sign-in or sign-out, five tabs, the chosen tab's
// page and the footer.
Rectangle {
    id: page
    objectName: "accountPage"
    color: Theme.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            objectName: "accountHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(page.width * 0.2, 220)
            color: Theme.surface

            RowLayout {
                anchors { left: parent.left; leftMargin: 50; top: parent.top; bottom: tabBar.top; right: exitButton.left }
                spacing: 20
                ProfileAvatar {
                    Layout.preferredWidth: 90; Layout.preferredHeight: 90
                    radius: 45
                    backdrop: Theme.surface
                    loading: UserStore.isUserLoading
                    source: UserStore.userInfo.pic.length > 0 ? UserStore.userInfo.pic
                            : (UserStore.userAvatar.length > 0 ? "qrc:/" + UserStore.userAvatar : "")
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        visible: UserStore.isUserLoading
                        width: 160; height: 22; radius: 4
                        color: Theme.surfaceRaised
                    }
                    Text {
                        objectName: "accountName"
                        visible: !UserStore.isUserLoading
                        text: UserStore.displayUsername
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.bold: true
                    }
                    Text {
                        objectName: "accountUid"
                        visible: !UserStore.isUserLoading
                        text: Tr.t("UID账号: @id", { id: UserStore.userInfo.id })
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "accountBind"
                        visible: !UserStore.isUserLoading && !UserStore.isUser
                        text: Tr.t("登录/绑定手机号")
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: AccountController.onLogin() }
                    }
                    Text {
                        visible: !UserStore.isUserLoading && !UserStore.isUser
                        text: Tr.t("绑定手机号可以使用收藏功能，并在不同装置获取观影历史与收藏记录")
                        color: Theme.textTertiary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                    Rectangle {
                        objectName: "accountInviteButton"
                        visible: !UserStore.isUserLoading && !UserStore.isUser && InviteStore.inviteAdFreeEnabled
                        width: inviteLabel.implicitWidth + 52
                        height: 32
                        radius: 16
                        color: Theme.vipBackground
                        Image {
                            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                            width: 18; height: 18
                            sourceSize: Qt.size(18, 18)
                            source: "qrc:/assets/icons/crown.svg"
                        }
                        Text {
                            id: inviteLabel
                            anchors { left: parent.left; leftMargin: 38; verticalCenter: parent.verticalCenter }
                            text: Tr.t("邀请好友享免广告特权")
                            color: Theme.vipText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: RootController.selectInvite() }
                    }
                    // A phone user's code and link, with copy icons; placeholders until they come.
                    Repeater {
                        model: UserStore.isUser && !InviteStore.hasInviteInfo ? 2 : 0
                        Rectangle { width: 220; height: 18; radius: 4; color: Theme.surfaceRaised }
                    }
                    Row {
                        objectName: "accountInviteCode"
                        visible: UserStore.isUser && InviteStore.inviteCode.length > 0
                        spacing: 8
                        Text {
                            text: Tr.t("我的邀请码") + "  " + InviteStore.inviteCode
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        Image {
                            width: 16; height: 16
                            sourceSize: Qt.size(16, 16)
                            source: "qrc:/assets/icons/copy.svg"
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: InviteController.copyCode() }
                        }
                    }
                    Row {
                        objectName: "accountInviteLink"
                        visible: UserStore.isUser && InviteStore.shareUrl.length > 0
                        spacing: 8
                        Text {
                            text: Tr.t("我的邀请链接")
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        Image {
                            width: 16; height: 16
                            sourceSize: Qt.size(16, 16)
                            source: "qrc:/assets/icons/copy.svg"
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: InviteController.copyShareText() }
                        }
                    }
                }
            }

            // A phone user's QR code of the invitation link; a click opens the poster.
            Column {
                objectName: "accountQrTile"
                visible: UserStore.isUser && InviteStore.shareUrl.length > 0
                anchors { right: exitButton.left; rightMargin: 40; verticalCenter: parent.verticalCenter; verticalCenterOffset: -20 }
                spacing: 6
                Rectangle {
                    width: 84; height: 84
                    radius: 6
                    clip: true
                    QrCodeItem { anchors.fill: parent; text: InviteStore.shareUrl }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.t("我的二维码")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: qrAlert.show() }
            }

            Row {
                id: exitButton
                objectName: "accountSignButton"
                anchors { right: parent.right; rightMargin: 50; verticalCenter: parent.verticalCenter; verticalCenterOffset: -20 }
                spacing: 6
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    sourceSize: Qt.size(20, 20)
                    source: "qrc:/assets/icons/exit.svg"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: UserStore.isUser ? Tr.t("登出") : Tr.t("登录")
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
            }
            MouseArea {
                anchors.fill: exitButton
                cursorShape: Qt.PointingHandCursor
                onClicked: UserStore.isUser ? AccountController.onLogout() : AccountController.onLogin()
            }

            Row {
                id: tabBar
                objectName: "accountTabs"
                anchors { left: parent.left; leftMargin: 50; bottom: parent.bottom }
                height: 44
                spacing: 36
                Repeater {
                    model: AccountController.tabKeys
                    delegate: Item {
                        id: tab
                        required property string modelData
                        required property int index
                        readonly property bool current: AccountController.currentTab === index
                        objectName: "accountTab" + index
                        width: label.implicitWidth
                        height: 44
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t(tab.modelData)
                            color: tab.current ? Theme.textPrimary : Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 18
                            font.bold: tab.current
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 3
                            visible: tab.current
                            color: Theme.accent
                        }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: AccountController.selectTab(tab.index) }
                    }
                }
            }
        }

        Loader {
            id: body
            objectName: "accountBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: [historyTab, collectionTab, movieSeekTab, messageTab, settingsTab][AccountController.currentTab]
        }

        Rectangle {
            objectName: "accountFooter"
            visible: AccountController.footerText.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? Math.min(footerText.implicitHeight + 24, 130) : 0
            color: Theme.footer
            Text {
                id: footerText
                anchors { fill: parent; margins: 12 }
                text: AccountController.footerText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    InviteQrAlert { id: qrAlert }

    Component { id: historyTab; HistoryPage {} }
    Component { id: collectionTab; CollectionPage {} }
    Component { id: movieSeekTab; MovieSeekPage {} }
    Component { id: messageTab; MessagePage {} }
    Component { id: settingsTab; SettingPage {} }
}
