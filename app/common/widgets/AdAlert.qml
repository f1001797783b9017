import QtQuick
import QtQuick.Window
import Velmoro

// The ad dialog of AdAlertController over everything: the picture in a box sized from it,
// the countdown, "免广告" and "关闭". A click outside does nothing.
Rectangle {
    id: alert
    objectName: "adAlert"
    anchors.fill: parent
    z: 31
    visible: AdAlertController.visible
    color: Theme.scrim
    // Until the picture is known, a box from the window alone.
    readonly property size box: picture.status === Image.Ready
        ? AdAlertController.fittedSize(picture.implicitWidth, picture.implicitHeight, Screen.devicePixelRatio, width, height)
        : AdAlertController.initialSize(width, height)

    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Item {
        objectName: "adAlertBox"
        anchors.centerIn: parent
        width: alert.box.width
        height: alert.box.height
        Image {
            id: picture
            objectName: "adAlertImage"
            anchors.fill: parent
            source: alert.visible ? AdAlertController.imageUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
        }
        Rectangle {
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            radius: 12
            color: Theme.dialog
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: AdAlertController.tap()
        }
        AdToolbar {
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 30
            visible: alert.visible
            countDown: AdAlertController.countDown
            serial: AdAlertController.serial
            showClose: true
            onAdFree: AdAlertController.adFree()
            onDismiss: AdAlertController.dismiss()
        }
    }
}
