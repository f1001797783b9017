import QtQuick
import QtQuick.Controls
import Velmoro

// The player view with its controls, in a 16:9 box (normal) or filling its parent (fullscreen).
FocusScope {
    id: view
    required property PlayerCoreController controller
    property bool fullscreen: false
    readonly property var player: controller.player
    readonly property bool pipHere: RootController.pipMode && RootController.pipSource === controller.pipSource
    readonly property bool hasResources: controller.resolutionNames.length > 0

    Component.onCompleted: if (fullscreen) view.forceActiveFocus()
    // The view on screen answers: the fullscreen one while there is one.
    readonly property bool answersFocus: fullscreen || !FullscreenService.isVideoFullscreen
    Connections {
        target: view.controller
        function onControlsFocusRequested() { if (view.answersFocus) view.forceActiveFocus() }
        function onFocusReleaseRequested() { if (view.answersFocus) view.focus = false }
    }

    PlayerControls { id: controlsLogic; controller: view.controller; fullscreen: view.fullscreen }

    Keys.onPressed: event => { event.accepted = controlsLogic.handleKey(event.key, event.modifiers) }

    Rectangle { anchors.fill: parent; color: Theme.videoBackdrop }
    VideoView {
        id: video
        objectName: "playerVideo"
        anchors.fill: parent
        visible: !view.pipHere
        output: view.controller.videoOutput
    }
    MouseArea {
        anchors.fill: parent
        enabled: !view.pipHere
        hoverEnabled: true
        cursorShape: Qt.ArrowCursor
        onEntered: controlsLogic.pointerEntered()
        onPositionChanged: controlsLogic.pointerMoved()
        onPressed: { controlsLogic.pointerMoved(); view.forceActiveFocus() }
        onExited: controlsLogic.pointerExited()
        onReleased: controlsLogic.released()
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 48; height: 48
        running: view.player.buffering
        opacity: running ? 1 : 0
        // Hidden once faded out: the style's spinner keeps turning while it is visible.
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        palette.dark: Theme.textPrimary
    }

    Item {
        id: bars
        anchors.fill: parent
        visible: controlsLogic.mount && !view.pipHere
        opacity: controlsLogic.barsVisible ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 150; easing.type: Easing.InOutQuad; onRunningChanged: if (!running) controlsLogic.fadeFinished() }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.height / 2
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.mediaShade }
            }
        }
        // Centre bar: back 15 s, play/pause, forward 15 s.
        Row {
            readonly property int size: view.fullscreen ? 100 : 50
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -30
            spacing: view.fullscreen ? 160 : 80
            opacity: view.player.buffering ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 150 } }
            StepButton { size: parent.size; kind: "backward"; sign: "-"; onStepped: view.controller.backward(15000) }
            Item {
                objectName: "centrePlayButton"
                width: parent.size; height: parent.size
                PlayPauseGlyph { anchors.fill: parent; playing: view.player.playing }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.controller.playOrPause() }
            }
            StepButton { size: parent.size; kind: "forward"; sign: "+"; onStepped: view.controller.forward(15000) }
        }
        Loader {
            // Keyed by the episode: every episode gets a fresh seek bar.
            id: seekLoader
            property int key: view.controller.currentPlayUrlId
            onKeyChanged: { active = false; active = true }
            anchors { left: parent.left; right: parent.right; bottom: bottomBar.top; leftMargin: 16; rightMargin: 16; bottomMargin: -16 }
            height: 48
            sourceComponent: PlayerSeekBar { controller: view.controller; controls: controlsLogic }
        }
        Row {
            id: bottomBar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12 }
            height: 56
            spacing: 12
            IconTap { objectName: "previousButton"; kind: "previous"; size: 50; onTapped: view.controller.playPrevious() }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 40
                PlayPauseGlyph { anchors.centerIn: parent; width: 24; height: 24; small: true; playing: view.player.playing }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.controller.playOrPause() }
            }
            IconTap { objectName: "nextButton"; kind: "next"; size: 50; onTapped: view.controller.playNext() }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: controlsLogic.positionText(view.player.position, view.player.duration)
                color: Theme.textPrimary; font.pixelSize: 12
            }
            Item { height: 1; width: Math.max(0, bottomBar.width - x - rightGroup.implicitWidth - 12) }
            Row {
                id: rightGroup
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                PlayerMenuButton {
                    visible: !view.fullscreen && view.hasResources
                    controller: view.controller
                    closeDelay: 500
                    label: view.controller.currentResolutionName
                    rows: view.controller.resolutionNames
                    currentRow: view.controller.currentResolutionIndex
                    onChosen: index => view.controller.selectResolutionAt(index)
                }
                Item {
                    visible: !view.fullscreen && view.hasResources
                    width: episodeLabel.implicitWidth + 12; height: 40
                    ControlsMenu { id: episodeMenu; controller: view.controller; episodes: true; closeDelay: 1000 }
                    Text {
                        id: episodeLabel
                        anchors.centerIn: parent
                        text: Tr.t("选集"); font.pixelSize: 14
                        color: episodeMenu.open ? Theme.accent : Theme.controlIdle
                    }
                    MouseArea {
                        anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor
                        onClicked: episodeMenu.press()
                        onEntered: episodeMenu.buttonEntered()
                        onExited: episodeMenu.buttonExited()
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PlayerGlyph { objectName: "volumeIcon"; width: 20; height: 20; kind: "volume"; anchors.verticalCenter: parent.verticalCenter }
                    Slider {
                        objectName: view.fullscreen ? "fullscreen_volume_button" : "normal_volume_button"
                        width: 80; from: 0; to: 100
                        value: view.player.volume
                        onMoved: view.player.setVolume(value)
                    }
                }
                PlayerMenuButton {
                    visible: !view.fullscreen
                    controller: view.controller
                    closeDelay: 1000
                    label: view.controller.currentPlayRate + "x"
                    iconSource: view.controller.rateIcon
                    rows: view.controller.playRates.map(r => r + "x")
                    currentRow: view.controller.playRates.indexOf(view.controller.currentPlayRate)
                    onChosen: index => view.controller.selectRate(view.controller.playRates[index])
                }
                IconTap {
                    objectName: "pipButton"
                    visible: !view.fullscreen
                    kind: "pip"; size: 40
                    // In picture-in-picture (from either page) the button closes it.
                    onTapped: RootController.pipMode ? RootController.closePictureInPicture() : view.controller.startPictureInPicture()
                }
                IconTap {
                    objectName: "fullscreenButton"
                    kind: view.fullscreen ? "fullscreenExit" : "fullscreen"; size: 20; iconOpacity: 0.7
                    onTapped: controlsLogic.toggleFullscreen()
                }
            }
        }
    }

    // Stands in for the video while it plays in the floating window.
    Rectangle {
        objectName: "pipPlaceholder"
        anchors.fill: parent
        visible: view.pipHere
        radius: 8
        color: Theme.surface
        Column {
            anchors.centerIn: parent
            spacing: 0
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80; height: 80; radius: 40
                color: Theme.accentGlow
                border { width: 2; color: Theme.accentRing }
                PlayerGlyph { anchors.centerIn: parent; width: 40; height: 40; kind: "pip" }
            }
            Item { width: 1; height: 24 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.t("正在画中画播放"); color: Theme.textPrimary; font.pixelSize: 18; font.weight: Font.Medium
            }
            Item { width: 1; height: 12 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.t("点击下方按钮回到正常播放模式"); color: Theme.textBody; font.pixelSize: 14
            }
            Item { width: 1; height: 32 }
            Rectangle {
                objectName: "pipBackButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: backRow.implicitWidth + 40; height: 50; radius: 25
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.gradientStart }
                    GradientStop { position: 1; color: Theme.gradientEnd }
                }
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 8
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/assets/icons/fullscreen_exit.svg"
                        sourceSize: Qt.size(20, 20)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t("回到正常播放"); color: Theme.textPrimary; font.pixelSize: 16; font.weight: Font.Medium
                    }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RootController.restoreFromPictureInPicture() }
            }
        }
    }

    Loader {
        active: view.controller.view.showEpisodeMask && !view.fullscreen
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom; bottomMargin: 60 }
        width: 330
        sourceComponent: PlayerEpisodePanel { controller: view.controller; logic: episodeMenu }
    }

    component IconTap: Item {
        id: tap
        property string kind
        property int size: 24
        property real iconOpacity: 1
        signal tapped()
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: Math.max(36, size); height: Math.max(40, size)
        PlayerGlyph { objectName: "icon"; anchors.centerIn: parent; width: tap.size; height: tap.size; kind: tap.kind; opacity: tap.iconOpacity }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: tap.tapped() }
    }

    component StepButton: Item {
        id: stepRoot
        property int size: 50
        property string kind
        property string sign
        signal stepped()
        width: size; height: size
        PlayerGlyph { anchors.fill: parent; kind: stepRoot.kind }
        Text { anchors.centerIn: parent; text: "15"; color: Theme.textPrimary; font.pixelSize: stepRoot.size / 4 }
        Rectangle {
            id: label
            opacity: 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            x: stepRoot.sign === "-" ? -width - 8 : stepRoot.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: labelText.implicitWidth + 12; height: labelText.implicitHeight + 6
            radius: 4
            color: Theme.stepLabel
            Text {
                id: labelText
                anchors.centerIn: parent
                text: stepRoot.sign + "15"; color: Theme.textPrimary
                font.pixelSize: Math.max(16, Math.min(32, stepRoot.size / 50 * 16))
            }
        }
        Timer { id: labelTimer; interval: 2000; onTriggered: label.opacity = 0 }
        MouseArea {
            anchors.fill: parent; cursorShape: Qt.PointingHandCursor
            onClicked: { stepRoot.stepped(); label.opacity = 1; labelTimer.restart() }
        }
    }
}
