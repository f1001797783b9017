import QtQuick
import Velmoro

// The about page: a banner, the logo and four entries; the version entry checks for updates.
Rectangle {
    id: page
    objectName: "aboutPage"
    color: Theme.background

    Rectangle {
        id: banner
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 160
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.heroGradientTop }
            GradientStop { position: 1.0; color: Theme.surface }
        }
        Text {
            anchors { left: parent.left; leftMargin: 60; verticalCenter: parent.verticalCenter }
            text: Tr.t("关于我们")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.bold: true
        }
    }

    Image {
        id: logo
        anchors { horizontalCenter: parent.horizontalCenter; top: banner.bottom; topMargin: 40 }
        height: 96
        width: 240
        sourceSize.height: 96
        fillMode: Image.PreserveAspectFit
        source: "qrc:/assets/images/logo.svg"
    }

    Column {
        anchors { horizontalCenter: parent.horizontalCenter; top: logo.bottom; topMargin: 40 }
        width: Math.min(page.width - 120, 640)
        spacing: 12

        AboutEntry {
            objectName: "aboutVersion"
            icon: "qrc:/assets/icons/about_version.svg"
            title: AboutController.versionTitle
            content: Tr.t("UID账号") + ": " + UserStore.userInfo.id
            clickable: true
            busy: VersionCheckService.checking
            onClicked: AboutController.checkVersion()
        }
        AboutEntry {
            objectName: "aboutBusiness"
            icon: "qrc:/assets/icons/about_business.svg"
            title: Tr.t("商务合作")
            content: AboutController.businessEmail
        }
        AboutEntry {
            objectName: "aboutContact"
            icon: "qrc:/assets/icons/about_contact.svg"
            title: Tr.t("联系我们")
            content: AboutController.contactEmail
        }
        AboutEntry {
            objectName: "aboutInvestment"
            icon: "qrc:/assets/icons/about_investment.svg"
            title: Tr.t("招商合作")
            content: Tr.t("感谢支持！")
        }
    }
}
