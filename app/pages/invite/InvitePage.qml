import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmoro

// The invite page: the user's header, then the counters and records (a phone user) or the
// invitation picture (anyone else), beside the friend's-code field and the rules.
Rectangle {
    id: page
    objectName: "invitePage"
    color: Theme.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 130
            color: Theme.surface
            RowLayout {
                anchors { left: parent.left; leftMargin: 50; verticalCenter: parent.verticalCenter }
                spacing: 20
                ProfileAvatar {
                    Layout.preferredWidth: 80; Layout.preferredHeight: 80
                    radius: 40
                    backdrop: Theme.surface
                    loading: UserStore.isUserLoading
                    source: UserStore.userInfo.pic.length > 0 ? UserStore.userInfo.pic
                            : (UserStore.userAvatar.length > 0 ? "qrc:/" + UserStore.userAvatar : "")
                }
                Column {
                    spacing: 8
                    Text {
                        text: UserStore.displayUsername
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.bold: true
                    }
                    Text {
                        text: Tr.t("UID账号: @id", { id: UserStore.userInfo.id })
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 30
            spacing: 30

            // Left: the counters and the records, or the invitation picture.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1

                Loader {
                    anchors.fill: parent
                    sourceComponent: UserStore.isUser ? recordsColumn : guestPicture
                }
            }

            // Right: the friend's code and the rules.
            Column {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                spacing: 16

                RowLayout {
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 46
                        radius: 8
                        color: Theme.surfaceRaised
                        TextField {
                            id: codeField
                            objectName: "inviteCodeField"
                            anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                            placeholderText: Tr.t("请输入好友邀请码")
                            placeholderTextColor: Theme.textTertiary
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            background: null
                            text: InviteController.code
                            onTextEdited: InviteController.code = text
                            Connections {
                                target: InviteController
                                function onFocusRequested() { codeField.forceActiveFocus() }
                            }
                        }
                        // A phone account is needed to bind: the layer asks for it first.
                        MouseArea {
                            anchors.fill: parent
                            visible: InviteController.forceBindPhone && !UserStore.isUser
                            cursorShape: Qt.PointingHandCursor
                            onClicked: InviteController.onCodeFieldTap()
                        }
                    }
                    SubmitButton {
                        objectName: "inviteBindButton"
                        Layout.preferredWidth: 130
                        Layout.preferredHeight: 46
                        text: Tr.t("绑定好友")
                        enabled: !InviteController.isBinding
                        onClicked: InviteController.onBindTap()
                    }
                }

                Text {
                    text: Tr.t("规则说明")
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }
                ScrollView {
                    width: parent.width
                    height: parent.height - 46 - 16 - 40 - 16
                    clip: true
                    Text {
                        objectName: "inviteRules"
                        width: parent.width
                        // Rich text without remote pictures or scripts: only what the label draws.
                        text: InviteController.ruleContent
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        onLinkActivated: link => InviteController.openLink(link)
                    }
                }
            }
        }
    }

    Component {
        id: guestPicture
        NetImageCached {
            objectName: "inviteGuestPicture"
            url: InviteController.bgImage
            radius: 12
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: InviteController.requireAuthCheck() }
        }
    }

    Component {
        id: recordsColumn
        Column {
            spacing: 14
            Row {
                spacing: 40
                Text {
                    objectName: "inviteInvitedTotal"
                    text: Tr.t("已邀请人数：@num", { num: InviteController.invitedTotal })
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                }
                Row {
                    Text {
                        text: Tr.t("免广告人数：")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                    }
                    Text {
                        text: InviteController.remainToNextReward
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                        font.bold: true
                    }
                }
            }
            Text {
                text: Tr.t("邀请记录")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Item {
                width: parent.width
                height: parent.height - 100
                EmptyWidget {
                    anchors.fill: parent
                    visible: InviteController.records.count === 0
                    text: Tr.t("暂无邀请记录")
                }
                IRefresh {
                    objectName: "inviteRecords"
                    anchors.fill: parent
                    visible: InviteController.records.count > 0
                    owner: InviteController
                    model: InviteController.records
                    ScrollBar.vertical: ScrollBar {}
                    Component.onCompleted: InviteController.setupRecordScrollListener()
                    Component.onDestruction: InviteController.teardownRecordScrollListener()
                    delegate: Item {
                        id: row
                        required property bool success
                        required property string code
                        required property string time
                        required property int totalInvited
                        required property string rewardText
                        width: ListView.view.width
                        height: 72
                        Column {
                            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                            spacing: 6
                            Text {
                                text: (row.success ? Tr.t("成功邀请") : Tr.t("邀请失败")) + (row.code.length > 0 ? " - " + row.code : "")
                                color: row.success ? Theme.textPrimary : Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                            }
                            Text {
                                text: row.time
                                color: Theme.textTertiary
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                            }
                        }
                        Column {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: 6
                            Text {
                                anchors.right: parent.right
                                text: Tr.t("累计邀请@num人", { num: row.totalInvited })
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 15
                            }
                            Text {
                                anchors.right: parent.right
                                visible: row.rewardText.length > 0
                                text: row.rewardText
                                color: Theme.accent
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                            }
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 1
                            color: Theme.divider
                        }
                    }
                }
            }
        }
    }
}
