import QtQuick
import Velmoro

// Holds the page's player controller for everything drawn under it (the page and the
// fullscreen view); descendants find it with PlayerControllerScope.of(item).
Item {
    id: scope
    property PlayerCoreController controller

    function of(item) {
        for (let p = item; p; p = p.parent)
            if (p.hasOwnProperty("controller") && p.hasOwnProperty("playerScopeMarker"))
                return p.controller
        return null
    }
    readonly property bool playerScopeMarker: true
}
