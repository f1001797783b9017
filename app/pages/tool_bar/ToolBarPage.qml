import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmoro

// The 60-pixel bar that replaces the title bar.
Item {
    id: bar
    objectName: "toolBar"

    Rectangle { anchors.fill: parent; color: Theme.chrome }
    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }

    // Dragging the bar outside the controls moves the window.
    DragHandler {
        target: null
        onActiveChanged: if (active) ToolBarController.startWindowDrag()
    }
    TapHandler {
        onTapped: bar.forceActiveFocus() // a click outside the field drops its focus
        onDoubleTapped: WindowFrame.toggleMaximised()
    }

    Image {
        id: logo
        objectName: "toolBarLogo"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 40
        width: 132
        sourceSize.width: 264; sourceSize.height: 80
        source: "qrc:/assets/images/logo.svg"
        fillMode: Image.PreserveAspectFit
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: ToolBarController.onAppIcon() }
    }

    RowLayout {
        id: row
        anchors { left: parent.left; leftMargin: 140 + 8; right: parent.right; rightMargin: 30; verticalCenter: parent.verticalCenter }
        spacing: 0

        IconButton {
            objectName: "toolBarBack"
            icon: "arrow_left"
            opacity: RootController.canPrevious ? 1 : 0.5
            onClicked: ToolBarController.onPrevious()
        }
        Item { Layout.preferredWidth: 10 }
        IconButton {
            objectName: "toolBarForward"
            icon: "arrow_right"
            opacity: RootController.canNext ? 1 : 0.5
            onClicked: ToolBarController.onNext()
        }
        Item { Layout.preferredWidth: 24 }

        SearchField {
            id: search
            Layout.fillWidth: true
            Layout.minimumWidth: 100
            Layout.maximumWidth: 340
            Layout.preferredWidth: 340
        }

        Item { Layout.fillWidth: true }

        RowLayout {
            id: shortcuts
            Layout.fillWidth: true
            Layout.maximumWidth: 280
            Layout.preferredWidth: 280
            clip: true
            spacing: 0
            HoverSvgIconLabelAnimation {
                objectName: "shortcutInvite"
                visible: ToolBarController.inviteShown
                icon: "invite"; label: Tr.t("邀请好友")
                onClicked: ToolBarController.onInvite()
                Layout.alignment: Qt.AlignHCenter; Layout.fillWidth: true
            }
            HoverSvgIconLabelAnimation {
                objectName: "shortcutHistory"
                icon: "history"; label: Tr.t("看过")
                onClicked: ToolBarController.onHistory()
                Layout.fillWidth: true
            }
            HoverSvgIconLabelAnimation {
                objectName: "shortcutCollection"
                icon: "collection"; label: Tr.t("收藏")
                onClicked: ToolBarController.onCollection()
                Layout.fillWidth: true
            }
            Item {
                id: profileAnchor
                objectName: "profileIcon"
                Layout.fillWidth: true
                implicitWidth: 40
                implicitHeight: 40
                // The device account shows the outline; a phone account its picture.
                ProfileAvatar {
                    anchors.centerIn: parent
                    width: 24; height: 24
                    radius: 12
                    source: ToolBarController.isUser ? ToolBarController.profileAvatar : ""
                    loading: ToolBarController.isUser && ToolBarController.profileLoading
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 28; height: 28; radius: 14
                    color: "transparent"
                    border.color: profileHover.hovered ? Theme.accent : "transparent"
                }
                HoverHandler {
                    id: profileHover
                    cursorShape: Qt.PointingHandCursor
                    onHoveredChanged: hovered ? ToolBarController.showOverlay(ToolBarController.Profile)
                                              : ToolBarController.hideOverlayWithDelay(ToolBarController.Profile)
                }
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: ToolBarController.onProfileIcon() }
            }
            HoverSvgIconLabelAnimation {
                objectName: "shortcutDirect"
                visible: ToolBarController.directLink.length > 0
                icon: "direct"; label: Tr.t("回家的路")
                onClicked: ToolBarController.onDirectTap()
                Layout.fillWidth: true
            }
        }

        Item { Layout.preferredWidth: 52 }

        Row {
            id: windowButtons
            spacing: 14
            IconButton {
                id: menuButton
                objectName: "toolBarMenu"
                icon: "menu"
                onClicked: ToolBarController.onMenu()
                onHoveredChanged: hovered ? ToolBarController.showOverlay(ToolBarController.Menu)
                                          : ToolBarController.hideOverlayWithDelay(ToolBarController.Menu)
            }
            IconButton {
                objectName: "toolBarMinimise"
                icon: "minimise"; tip: Tr.t("最小化")
                onClicked: ToolBarController.onMini()
            }
            IconButton {
                objectName: "toolBarMaximise"
                icon: FullscreenService.isFullscreen ? "restore" : "maximise"
                tip: FullscreenService.isFullscreen ? Tr.t("还原") : Tr.t("最大化")
                onClicked: ToolBarController.onFullScreen()
            }
            IconButton {
                objectName: "toolBarClose"
                icon: "close"; dangerHover: true
                onClicked: ToolBarController.onCloseApp()
            }
        }
    }

    // Panels hang below the bar, over the page.
    SearchPanel {
        id: searchPanel
        x: row.x + search.x + 20
        y: 61
        visible: ToolBarController.searchPanelShown
    }
    // A press on the page (anywhere but the field and its panel) takes the focus from the field,
    // which closes the panel.
    KeyboardDismisser {
        field: search.input
        inside: [search, searchPanel]
    }
    MenuPanel {
        x: Math.min(bar.width - width - 4, row.x + windowButtons.x + menuButton.x - 70)
        y: 61
        visible: ToolBarController.menuPanelShown
    }
    ProfilePanel {
        x: Math.min(bar.width - width - 4, row.x + shortcuts.x + profileAnchor.x + profileAnchor.width / 2 - 130)
        y: 61
        visible: ToolBarController.profilePanelShown
    }
}
