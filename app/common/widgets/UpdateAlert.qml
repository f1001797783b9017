import QtQuick
import QtQuick.Controls
import Velmoro

// The update alert and the download alert of UpdateAlertController, over everything.
Item {
    id: root
    anchors.fill: parent
    z: 32
    visible: UpdateAlertController.updateVisible || UpdateAlertController.downloadVisible

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        // A click outside closes only an update that is not mandatory; never the download.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (UpdateAlertController.updateVisible) UpdateAlertController.dismissUpdate()
        }
    }

    Rectangle {
        objectName: "updateAlert"
        visible: UpdateAlertController.updateVisible
        anchors.centerIn: parent
        width: 500
        height: 340
        radius: 16
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.heroGradientTop }
            GradientStop { position: 0.45; color: Theme.panel }
            GradientStop { position: 1.0; color: Theme.panel }
        }
        MouseArea { anchors.fill: parent } // clicks inside stay inside

        Image {
            anchors { right: parent.right; top: parent.top; margins: 24 }
            width: 96; height: 96
            sourceSize: Qt.size(96, 96)
            source: "qrc:/assets/images/update_rocket.svg"
        }
        Row {
            id: titleRow
            anchors { left: parent.left; top: parent.top; leftMargin: 32; topMargin: 36 }
            spacing: 10
            Text {
                text: Tr.t("侦测到新版本")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.bold: true
            }
            Rectangle {
                objectName: "updateVersionBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + 14; height: 20; radius: 10
                color: Theme.accent
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: UpdateAlertController.versionName
                    color: Theme.textOnAccent
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
        Rectangle {
            id: subtitle
            anchors { left: titleRow.left; top: titleRow.bottom; topMargin: 10 }
            width: 60; height: 4; radius: 2
            color: Theme.accent
        }
        Flickable {
            anchors { left: titleRow.left; top: subtitle.bottom; topMargin: 16 }
            width: 220
            height: 145
            contentHeight: notes.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: notes
                objectName: "updateContents"
                width: parent.width
                wrapMode: Text.Wrap
                text: UpdateAlertController.contents
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                lineHeight: 1.3
            }
        }
        Item {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
            height: 40
            Rectangle {
                objectName: "updateConfirm"
                width: 180; height: 40; radius: 20
                x: UpdateAlertController.mandatory ? (parent.width - width) / 2 : parent.width - width - 20
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: Tr.t("立即更新")
                    color: Theme.textOnAccent
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: UpdateAlertController.answerUpdate(true) }
            }
            Rectangle {
                objectName: "updateCancel"
                visible: !UpdateAlertController.mandatory
                x: 20
                width: 180; height: 40; radius: 20
                color: "transparent"
                border.color: Theme.textTertiary
                Text {
                    anchors.centerIn: parent
                    text: Tr.t("取消")
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: UpdateAlertController.answerUpdate(false) }
            }
        }
    }

    Rectangle {
        objectName: "downloadAlert"
        visible: UpdateAlertController.downloadVisible
        anchors.centerIn: parent
        width: Math.min(400, root.width - 40)
        height: Math.min(350, downloadColumn.implicitHeight + 56)
        radius: 16
        color: Theme.panel
        MouseArea { anchors.fill: parent }
        Column {
            id: downloadColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 28 }
            spacing: 20
            Flickable {
                width: parent.width
                height: Math.min(200, status.implicitHeight)
                contentHeight: status.implicitHeight
                clip: true
                Text {
                    id: status
                    objectName: "downloadStatus"
                    width: parent.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: Tr.t(UpdateAlertController.statusKey, { p: UpdateAlertController.percent })
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
            }
            Rectangle {
                objectName: "downloadProgress"
                width: parent.width
                height: 10
                radius: 5
                color: Theme.surfaceRaised
                Rectangle {
                    objectName: "downloadProgressFill"
                    width: parent.width * UpdateAlertController.progress
                    height: parent.height
                    radius: 5
                    color: Theme.accent
                }
            }
            Rectangle {
                objectName: "downloadCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160; height: 40; radius: 20
                color: "transparent"
                border.color: Theme.textTertiary
                Text {
                    anchors.centerIn: parent
                    text: Tr.t("取消")
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: UpdateAlertController.cancelDownload() }
            }
        }
    }
}
