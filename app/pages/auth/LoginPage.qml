import QtQuick
import QtQuick.Controls
import Velmoro

// The login page of the sign-in dialog: phone with its country, SMS code, and "登录".
Item {
    id: page
    objectName: "loginPage"
    property LoginController lc

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 50; rightMargin: 50; topMargin: 50 }
        spacing: 28

        Column {
            spacing: 8
            Text {
                text: Tr.t("手机号登录")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.bold: true
            }
            Rectangle { width: 32; height: 3; radius: 1.5; color: Theme.accent }
        }

        // Country, divider, phone; the red note while the number is not valid.
        Rectangle {
            width: parent.width; height: 48
            radius: 8
            color: Theme.surfaceRaised
            Row {
                id: countryButton
                objectName: "countryButton"
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 4
                Text {
                    text: page.lc ? page.lc.countryCode : ""
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                Text { text: "▾"; color: Theme.textMuted; font.pixelSize: 14 }
            }
            MouseArea {
                anchors.fill: countryButton
                cursorShape: Qt.PointingHandCursor
                onClicked: picker.visible = true
            }
            Rectangle {
                id: divider
                anchors { left: countryButton.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                width: 1; height: 20
                color: Theme.divider
            }
            TextField {
                id: phoneField
                objectName: "phoneField"
                anchors { left: divider.right; leftMargin: 8; right: note.left; verticalCenter: parent.verticalCenter }
                placeholderText: Tr.t("请输入手机号")
                maximumLength: 11
                validator: RegularExpressionValidator { regularExpression: page.lc ? page.lc.phoneInputPattern : /[0-9]{0,11}/ }
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                background: Item {}
                onTextEdited: if (page.lc) page.lc.phoneNumber = text
            }
            Text {
                id: note
                objectName: "phoneNote"
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                visible: page.lc !== null && page.lc.phoneNoteShown
                width: visible ? implicitWidth : 0
                text: Tr.t("请输入有效手机号")
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        Rectangle {
            width: parent.width; height: 48
            radius: 8
            color: Theme.surfaceRaised
            TextField {
                objectName: "codeField"
                anchors { left: parent.left; leftMargin: 14; right: codeButton.left; verticalCenter: parent.verticalCenter }
                placeholderText: Tr.t("请输入验证码")
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: page.lc ? page.lc.codeInputPattern : /[0-9]{0,6}/ }
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                background: Item {}
                onTextEdited: if (page.lc) page.lc.code = text
            }
            Text {
                id: codeButton
                objectName: "codeButton"
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                text: page.lc ? Tr.t(page.lc.codeButtonText) : ""
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 15
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: if (page.lc) page.lc.getCode() }
            }
        }

        Rectangle {
            objectName: "loginButton"
            readonly property bool enabledState: page.lc !== null && page.lc.isLoginEnabled
            width: parent.width; height: 48
            radius: 24
            color: enabledState ? Theme.accent : Theme.surfaceRaised
            Text {
                anchors.centerIn: parent
                text: Tr.t("登录")
                color: parent.enabledState ? Theme.textOnAccent : Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 17
            }
            MouseArea {
                anchors.fill: parent
                enabled: parent.enabledState
                cursorShape: Qt.PointingHandCursor
                onClicked: page.lc.login()
            }
        }
    }

    CountryPicker {
        id: picker
        anchors.centerIn: parent
        lc: page.lc
        visible: false
    }
}
