import QtQuick
import QtQuick.Controls
import Velmoro

// The game channel's page: its guide picture across the width (a fallback picture when it has
// none or it fails); a click anywhere opens the channel's link in the browser.
Rectangle {
    id: page
    objectName: "gameGuidePage"
    color: Theme.background

    readonly property string fallback: "qrc:/assets/images/game_guide_fallback.svg"
    readonly property bool useFallback: GameGuideController.guidePic.length === 0 || picture.status === Image.Error

    Rectangle {
        objectName: "gameGuideProgress"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 2
        z: 1
        visible: GameGuideController.isLoading
        color: Theme.accent
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, shown.height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Image {
            id: picture
            objectName: "gameGuidePicture"
            width: flick.width
            visible: !page.useFallback && status === Image.Ready
            height: status === Image.Ready && implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            source: GameGuideController.guidePic
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Image {
            id: fallbackPicture
            objectName: "gameGuideFallback"
            width: flick.width
            height: width * 9 / 16
            visible: page.useFallback
            source: page.useFallback ? page.fallback : ""
            sourceSize.width: 1600
            fillMode: Image.PreserveAspectFit
        }
        Item {
            id: shown
            width: flick.width
            height: page.useFallback ? fallbackPicture.height : (picture.status === Image.Ready ? picture.height : 300)
        }
        BusyIndicator {
            objectName: "gameGuideSpinner"
            x: (flick.width - width) / 2
            y: 150 - height / 2
            visible: !page.useFallback && picture.status === Image.Loading
            running: visible
        }
        MouseArea {
            objectName: "gameGuideArea"
            width: flick.width
            height: flick.contentHeight
            cursorShape: Qt.PointingHandCursor
            onClicked: GameGuideController.openInExternalBrowser()
        }
    }

    Rectangle {
        objectName: "gameGuideError"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 40 }
        visible: GameGuideController.errorText.length > 0
        width: errorLabel.implicitWidth + 40
        height: 40
        radius: 20
        color: Theme.scrimStrong
        Text {
            id: errorLabel
            anchors.centerIn: parent
            text: Tr.t(GameGuideController.errorText)
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }
}
