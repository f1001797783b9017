import QtQuick
import QtWebEngine
import Velmoro

// The game's page. Only http(s) pages: no local files, and pages reach no local files.
WebEngineView {
    id: view
    objectName: "oneGameWebView"
    url: OneGameController.url
    // While another section shows, the game neither sounds nor runs; frozen, not discarded,
    // it keeps its state for the return. The engine hears of the hiding a turn later and
    // refuses to freeze a page it still thinks shown, hence the call on the next turn.
    audioMuted: !visible
    onVisibleChanged: Qt.callLater(view.followVisibility)
    function followVisibility() {
        lifecycleState = visible ? WebEngineView.LifecycleState.Active : WebEngineView.LifecycleState.Frozen
    }
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onNavigationRequested: function(request) {
        if (!OneGameController.isAllowedUrl(request.url))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
}
