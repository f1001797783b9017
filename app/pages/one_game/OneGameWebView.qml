import QtQuick
import QtWebEngine
import Velmoro

// The game's page. Only http(s) pages: no local files, and pages reach no local files.
WebEngineView {
    id: view
    objectName: "oneGameWebView"
    url: OneGameController.url
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onNavigationRequested: function(request) {
        if (!OneGameController.isAllowedUrl(request.url))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
}
