import QtQuick
import Velmoro

// The one-game page: the chosen address in a web view. The web engine is loaded with the first
// address this page shows, not with the application.
Rectangle {
    id: page
    objectName: "oneGamePage"
    color: Theme.background

    readonly property bool wantsWeb: visible && OneGameController.url.length > 0

    Rectangle {
        objectName: "oneGameProgress"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 2
        z: 1
        visible: OneGameController.isLoading || (web.item !== null && web.item.loading)
        color: Theme.accent
    }

    Loader {
        id: web
        objectName: "oneGameWebLoader"
        anchors.fill: parent
        visible: OneGameController.url.length > 0
        // Once loaded it stays, so that switching back keeps the game's state.
        onStatusChanged: if (status === Loader.Error) console.warn("the web view could not be loaded")
    }

    function loadWebOnce() {
        if (page.wantsWeb && web.source.toString().length === 0) {
            OneGameController.prepareWebEngine()
            web.source = AppNavigator.urlForType("OneGameWebView")
        }
    }
    onWantsWebChanged: loadWebOnce()
    Component.onCompleted: loadWebOnce()

    Text {
        objectName: "oneGameError"
        anchors.centerIn: parent
        visible: OneGameController.url.length === 0 && OneGameController.errorText.length > 0
        text: Tr.t(OneGameController.errorText)
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }
}
