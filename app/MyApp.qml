import QtQuick
import QtQuick.Controls
import Velmoro

// The root application: the route stack starting at "/root", toasts, dialogs and the global
// loading overlay.
Item {
    id: app
    objectName: "myApp"

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: rootRoute
        Component.onCompleted: AppNavigator.didPush("/root")
        // Pops of any origin leave the route history that analytics reads.
        onDepthChanged: AppNavigator.didChangeDepth(depth)
    }

    Component {
        id: rootRoute
        RootPage {}
    }

    // Dialog routes (sign-in, language) open over the current screen, which stays visible
    // behind them; a stack push would hide it.
    readonly property var dialogRoutes: ["/auth", "/language", "/feedback"]
    Loader {
        id: dialogLayer
        objectName: "dialogLayer"
        anchors.fill: parent
        z: 15
    }

    Connections {
        target: AppNavigator
        function onPushRequested(route, url, properties) {
            if (app.dialogRoutes.indexOf(route) >= 0) {
                dialogLayer.setSource(url, properties)
                AppNavigator.didPush(route)
            } else if (navigator.push(url, properties)) {
                AppNavigator.didPush(route)
            }
        }
        function onPopRequested() {
            if (dialogLayer.source.toString().length > 0) {
                dialogLayer.source = ""
                AppNavigator.didChangeDepth(navigator.depth)
            } else if (navigator.depth > 1) {
                navigator.pop()
            }
        }
    }

    // Toast: white on black at 70 %.
    Rectangle {
        objectName: "toast"
        visible: Loading.visible
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.42
        z: 20
        width: toastText.implicitWidth + 40
        height: toastText.implicitHeight + 22
        radius: 8
        color: Theme.scrimStrong
        Text {
            id: toastText
            anchors.centerIn: parent
            text: Loading.text
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }
    MouseArea { anchors.fill: parent; z: 19; visible: Loading.blocking; hoverEnabled: true }

    // Over everything, dialogs and the loading veil included: the window's edges resize it.
    WindowEdges { z: 50 }

    // Confirm dialog of AlertUtils: not closed by a click outside.
    Rectangle {
        objectName: "alertDialog"
        anchors.fill: parent
        z: 30
        visible: AlertUtils.confirmVisible
        color: Theme.scrim
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Rectangle {
            anchors.centerIn: parent
            width: 300
            height: 180
            radius: 12
            color: Theme.panel
            border.color: Theme.divider
            Text {
                y: 60
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: AlertUtils.message
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 50 } height: 1; color: Theme.divider }
            Rectangle { anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom } width: 1; height: 50; color: Theme.divider }
            HoverText {
                objectName: "alertCancel"
                anchors { left: parent.left; bottom: parent.bottom }
                width: parent.width / 2; height: 50
                text: AlertUtils.cancelText; pixelSize: 14
                onClicked: AlertUtils.answer(false)
            }
            HoverText {
                objectName: "alertConfirm"
                anchors { right: parent.right; bottom: parent.bottom }
                width: parent.width / 2; height: 50
                text: AlertUtils.confirmText; pixelSize: 14
                onClicked: AlertUtils.answer(true)
            }
        }
    }

    // Custom alert of AlertUtils: a message and one button that closes it.
    Rectangle {
        objectName: "customAlert"
        anchors.fill: parent
        z: 31
        visible: AlertUtils.customVisible
        color: Theme.scrim
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Rectangle {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 40 }
            height: customColumn.implicitHeight + 48
            radius: 12
            color: Theme.textPrimary
            Column {
                id: customColumn
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
                spacing: 20
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: AlertUtils.customMessage
                    color: Theme.textOnLight
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                Rectangle {
                    objectName: "customAlertConfirm"
                    width: parent.width; height: 40
                    radius: 8
                    color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: Tr.t("确定")
                        color: Theme.textOnAccent
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: AlertUtils.closeCustom() }
                }
            }
        }
    }

    // The ad dialog (activity ads at start, pop-up ads of a player page).
    AdAlert {}

    // A newer version: its alert, then the download.
    UpdateAlert {}

    // Modal: swallows input while visible.
    Rectangle {
        objectName: "globalLoading"
        anchors.fill: parent
        z: 40
        visible: GlobalLoading.visible
        color: Theme.scrimSoft
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }
}
