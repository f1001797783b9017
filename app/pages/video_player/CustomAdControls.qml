import QtQuick
import Velmoro

// The ad layer over the player while an ad shows: the picture, or the ad player's video on
// black, a tap for the ad's link, and the countdown strip. It holds the keyboard: the
// player's shortcuts do nothing during an ad.
FocusScope {
    id: layer
    objectName: "customAdControls"
    required property PlayerAdHooks ads
    // Where the keyboard goes back to when the ad ends.
    property var controller: null

    Component.onCompleted: Qt.callLater(() => { if (layer.visible) layer.forceActiveFocus() })
    onVisibleChanged: {
        if (visible) Qt.callLater(() => layer.forceActiveFocus())
        else if (controller) controller.requestVideoControlsFocus()
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Space: case Qt.Key_MediaPlay: case Qt.Key_MediaPause: case Qt.Key_MediaTogglePlayPause:
        case Qt.Key_MediaNext: case Qt.Key_MediaPrevious: case Qt.Key_J: case Qt.Key_I:
        case Qt.Key_Left: case Qt.Key_Right: case Qt.Key_Up: case Qt.Key_Down: case Qt.Key_F: case Qt.Key_Escape:
            event.accepted = true
            break
        default:
            event.accepted = false
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.videoBackdrop }
    VideoView {
        objectName: "adVideo"
        anchors.fill: parent
        visible: layer.ads.adIsVideo
        output: layer.visible && layer.ads.adIsVideo ? layer.ads.adVideoOutput : null
    }
    Image {
        objectName: "adImage"
        anchors.fill: parent
        visible: layer.ads.adIsImage
        source: layer.visible && layer.ads.adIsImage ? layer.ads.adImageUrl : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: { layer.forceActiveFocus(); layer.ads.clickAd() }
    }
    Text {
        anchors { left: parent.left; top: parent.top; margins: 12 }
        text: Tr.t("广告")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 12
        style: Text.Outline
        styleColor: Theme.mediaShade
    }
    AdToolbar {
        anchors { right: parent.right; top: parent.top; margins: 16 }
        visible: layer.visible
        countDown: layer.ads.adCountDown
        serial: layer.ads.adSerial
        showClose: false
        onAdFree: layer.ads.adFree()
        onDismiss: layer.ads.dismissAd()
    }
}
