import QtQuick
import QtQuick.Controls
import Velmoro

// The root application: the route stack starting at "/root" and the global loading overlay.
Item {
    id: app
    objectName: "myApp"

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: rootRoute
    }

    Component {
        id: rootRoute
        RootPage {}
    }

    // Modal: swallows input while visible.
    Rectangle {
        objectName: "globalLoading"
        anchors.fill: parent
        visible: GlobalLoading.visible
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }
}
