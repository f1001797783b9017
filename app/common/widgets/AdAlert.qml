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
    readonly property real cornerRadius: 12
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
        // Loads the picture and gives its size; the canvas below draws it.
        Image {
            id: picture
            objectName: "adAlertImage"
            anchors.fill: parent
            visible: false
            source: alert.visible ? AdAlertController.imageUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
        }
        // The picture with rounded corners, painted once per picture and size: the software
        // renderer this client often draws with has no shader masks. The box has the picture's
        // proportions once it is known, so it fills the box. Made only while the dialog shows:
        // a canvas keeps the pictures it loaded and what it painted.
        Loader {
            anchors.fill: parent
            active: alert.visible
            sourceComponent: Canvas {
                objectName: "adAlertPicture"
                visible: picture.status === Image.Ready
                readonly property url shown: picture.status === Image.Ready ? picture.source : ""
                onShownChanged: {
                    if (shown.toString() !== "") loadImage(shown)
                    requestPaint()
                }
                Component.onCompleted: if (shown.toString() !== "") loadImage(shown)
                onImageLoaded: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (shown.toString() === "" || !isImageLoaded(shown)) return
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, alert.cornerRadius, alert.cornerRadius)
                    ctx.clip()
                    ctx.drawImage(shown, 0, 0, width, height)
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            radius: alert.cornerRadius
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
