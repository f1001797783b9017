import QtQuick
import Velmoro

// The floating picture-in-picture window of the long-video page: the page's video keeps playing
// here while the viewer browses other sections. Laid over the whole root page.
Item {
    id: layer
    objectName: "videoPipLayer"
    property var controller: VideoPlayerController
    // Offsets from the page's bottom-right corner, kept inside the page at every size.
    readonly property point offset: RootController.clampPipPosition(RootController.pipPosition, layer.width, layer.height)

    PlayerControllerScope {
        id: win
        objectName: "videoPipWindow"
        controller: layer.controller
        property bool hovered: false
        property bool dragging: false
        readonly property bool overlayShown: hovered || dragging
        width: RootController.pipSize.width
        height: RootController.pipSize.height
        x: layer.width - layer.offset.x - width
        y: layer.height - layer.offset.y - height

        // A soft shadow without shaders (they do not draw on the software renderer).
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1) * 2
                anchors.topMargin: -(index + 1) * 2 + 4
                radius: 12 + (index + 1) * 2
                color: Theme.shadow
            }
        }
        Rectangle {
            id: frame
            anchors.fill: parent
            radius: 12
            color: Theme.videoBackdrop
            clip: true

            VideoView {
                objectName: "pipVideo"
                anchors.fill: parent
                anchors.margins: 2
                visible: !!layer.controller.videoOutput
                output: layer.controller.videoOutput
            }
            Text {
                anchors.centerIn: parent
                visible: !layer.controller.videoOutput
                text: Tr.t("播放器加载失败")
                color: Theme.textPrimary
                font.pixelSize: 12
            }

            // Hover, tap and drag; the buttons below sit above it and take their own presses.
            MouseArea {
                id: pointer
                property point last
                property bool moved: false
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: win.dragging ? Qt.ClosedHandCursor : Qt.ArrowCursor
                onEntered: win.hovered = true
                onExited: if (!pressed) win.hovered = false
                onPressed: mouse => {
                    last = mapToItem(layer, mouse.x, mouse.y)
                    moved = false
                }
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    const p = mapToItem(layer, mouse.x, mouse.y)
                    if (!moved && Math.abs(p.x - last.x) + Math.abs(p.y - last.y) < 4)
                        return
                    moved = true
                    win.dragging = true
                    win.hovered = true
                    RootController.dragPipBy(p.x - last.x, p.y - last.y, layer.width, layer.height)
                    last = p
                }
                onReleased: {
                    if (!moved)
                        win.hovered = !win.hovered
                    win.dragging = false
                    moved = false
                }
            }

            Item {
                id: overlay
                objectName: "pipOverlay"
                anchors.fill: parent
                visible: win.overlayShown
                Rectangle {
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 60
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.mediaShade }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 80
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Theme.mediaShade }
                    }
                }
                Rectangle {
                    objectName: "pipClose"
                    anchors { right: parent.right; top: parent.top; margins: 8 }
                    width: 28; height: 28; radius: 14
                    color: Theme.scrim
                    Repeater {
                        model: [45, -45]
                        Rectangle {
                            required property int modelData
                            anchors.centerIn: parent
                            width: 14; height: 2; radius: 1
                            color: Theme.textPrimary
                            rotation: modelData
                        }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RootController.closePictureInPicture() }
                }
                Rectangle {
                    objectName: "pipRestore"
                    anchors.centerIn: parent
                    width: restoreRow.implicitWidth + 20; height: restoreRow.implicitHeight + 12
                    radius: 6
                    color: Theme.scrim
                    Row {
                        id: restoreRow
                        anchors.centerIn: parent
                        spacing: 6
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/assets/icons/fullscreen_enter.svg"
                            sourceSize: Qt.size(16, 16)
                        }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: Tr.t("返回分页"); color: Theme.textPrimary; font.pixelSize: 12 }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: RootController.restoreFromPictureInPicture() }
                }
                Row {
                    anchors { left: parent.left; bottom: parent.bottom; leftMargin: 12; bottomMargin: 8 }
                    spacing: 16
                    PipStep { kind: "backward"; onTapped: layer.controller.backward(15000) }
                    Item {
                        width: 36; height: 36
                        PlayPauseGlyph { anchors.fill: parent; playing: layer.controller.player.playing }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: layer.controller.playOrPause() }
                    }
                    PipStep { kind: "forward"; onTapped: layer.controller.forward(15000) }
                }
            }
        }
    }

    component PipStep: Item {
        id: step
        property string kind
        signal tapped()
        width: 36; height: 36
        PlayerGlyph { anchors.fill: parent; kind: step.kind }
        Text { anchors.centerIn: parent; text: "15"; color: Theme.textPrimary; font.pixelSize: 9 }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: step.tapped() }
    }
}
