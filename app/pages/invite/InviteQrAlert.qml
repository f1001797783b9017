import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Velmoro

// The poster dialog: the invitation poster with the QR code of the link, "复制链接" and
// "保存图片". A click outside closes it.
Popup {
    id: alert
    objectName: "inviteQrAlert"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    anchors.centerIn: parent
    readonly property real windowWidth: parent ? parent.width : 1280
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property size box: InviteController.posterDialogSize(
        poster.status === Image.Ready ? poster.implicitWidth : 0, poster.status === Image.Ready ? poster.implicitHeight : 0,
        Screen.devicePixelRatio, windowWidth, windowHeight)
    width: box.width
    height: box.height
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.mediaShade }

    // For a phone user; anyone else is asked to sign in.
    function show() { if (InviteController.showQrAlert()) open() }

    Item {
        id: posterArea
        objectName: "invitePosterArea"
        width: alert.box.width
        height: alert.box.height - 70

        // Decoded at its own size: the box is sized from it, so a decode size taken from the
        // box would change while it loads.
        Image {
            id: poster
            anchors.fill: parent
            source: InviteStore.sharePosterUrl
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
        }
        Column {
            id: qrGroup
            x: (0.62 + 1) / 2 * (posterArea.width - width)
            y: (-0.02 + 1) / 2 * (posterArea.height - height)
            spacing: 4
            Rectangle {
                width: 116; height: 116
                radius: 8
                clip: true
                QrCodeItem { objectName: "inviteQr"; anchors.fill: parent; text: InviteStore.shareUrl }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: InviteStore.inviteCode.length > 0
                text: InviteStore.inviteCode
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
        }
        Image {
            anchors { top: parent.top; right: parent.right; margins: 10 }
            width: 26; height: 26
            sourceSize: Qt.size(26, 26)
            source: "qrc:/assets/icons/close.svg"
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: alert.close() }
        }
    }

    Row {
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 10 }
        spacing: 20
        SubmitButton {
            objectName: "inviteCopyLink"
            width: 160; height: 44
            text: Tr.t("复制链接")
            onClicked: InviteController.copyShareText()
        }
        SubmitButton {
            objectName: "inviteSavePoster"
            width: 160; height: 44
            text: Tr.t("保存图片")
            onClicked: {
                saver.selectedFile = saver.currentFolder + "/" + InviteController.suggestedPosterName(InviteStore.inviteCode)
                saver.open()
            }
        }
    }

    FileDialog {
        id: saver
        objectName: "invitePosterSaver"
        title: Tr.t("保存图片")
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG (*.png)"]
        defaultSuffix: "png"
        currentFolder: InviteController.picturesFolder()
        onAccepted: {
            const file = selectedFile
            const size = Qt.size(poster.width, poster.height)
            // The poster as shown; the QR code and the code are drawn over it on saving.
            poster.grabToImage(result => InviteController.savePoster(result.image, size, file))
        }
    }
}
