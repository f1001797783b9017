import QtQuick
import QtQuick.Controls
import Velmoro

// The sign-in dialog over the current screen: not dimmed, not closed by a click outside.
Item {
    id: dialog
    objectName: "authPage"
    readonly property LoginController lc: AuthController.login
    Component.onCompleted: AuthController.open()

    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }

    Rectangle {
        id: box
        objectName: "authBox"
        width: AuthController.pageWidth
        height: 420
        anchors.centerIn: parent
        radius: 12
        color: Theme.panel
        border.color: Theme.divider
        clip: true

        LoginPage { anchors.fill: parent; lc: dialog.lc; visible: dialog.lc !== null }

        Image {
            objectName: "authClose"
            anchors { top: parent.top; right: parent.right; margins: 16 }
            width: 24; height: 24
            sourceSize: Qt.size(24, 24)
            source: "qrc:/assets/icons/close.svg"
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: AuthController.close() }
        }
    }
}
