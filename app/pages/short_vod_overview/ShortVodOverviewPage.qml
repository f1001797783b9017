import QtQuick
import QtQuick.Controls
import Velmoro

// One short-drama channel swiped clip by clip: a 16:9 box with the five players' column, the
// clip's title, previous / enter / next and the pill that opens the full drama.
IScaffold {
    id: page
    objectName: "shortVodOverviewPage"
    readonly property var oc: ShortVodOverviewController
    readonly property var core: ShortVodOverviewController.core

    BusyIndicator {
        objectName: "shortOverviewLoading"
        anchors.centerIn: parent
        running: page.oc.loading
        visible: running
    }

    Flickable {
        id: scroller
        objectName: "shortOverviewScroll"
        anchors.fill: parent
        visible: !page.oc.loading
        contentHeight: box.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Item {
            id: box
            objectName: "shortSwipeBox"
            x: 20; y: 20
            width: scroller.width - 40
            height: width * 9 / 16

            Rectangle { anchors.fill: parent; color: Theme.videoBackdrop }

            // The five surfaces in one column, shifted so that the swipe position shows.
            FocusScope {
                id: layer
                objectName: "shortSwipeLayer"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: page.core.viewportHeight > 0 ? page.core.viewportHeight : box.height
                clip: true
                focus: true
                Component.onCompleted: page.core.scroll.setViewportHeight(box.height)
                Connections {
                    target: box
                    function onHeightChanged() { page.core.scroll.setViewportHeight(box.height) }
                }
                Connections {
                    target: page.oc
                    function onFocusRequested() { layer.forceActiveFocus() }
                    function onFocusReleaseRequested() { layer.focus = false }
                }

                // The keys of the players reach no other handler here.
                Keys.onPressed: event => {
                    switch (event.key) {
                    case Qt.Key_Space: case Qt.Key_MediaPlay: case Qt.Key_MediaPause:
                    case Qt.Key_MediaTogglePlayPause: case Qt.Key_MediaNext: case Qt.Key_MediaPrevious:
                    case Qt.Key_J: case Qt.Key_I: case Qt.Key_Left: case Qt.Key_Right: case Qt.Key_Up:
                    case Qt.Key_Down: case Qt.Key_F: case Qt.Key_Escape:
                        event.accepted = true
                        break
                    default:
                        event.accepted = false
                    }
                }

                Item {
                    id: column
                    width: layer.width
                    height: layer.height * 5
                    y: page.core.viewportHeight > 0 ? page.core.columnShift : -2 * layer.height
                    Repeater {
                        model: 5
                        Rectangle {
                            id: surface
                            required property int index
                            objectName: "shortSurface" + index
                            width: parent.width
                            height: parent.height / 5
                            y: ShortVodOverviewController.core.rowOfPlayer[index] * height
                            color: Theme.videoBackdrop
                            VideoView {
                                anchors.centerIn: parent
                                height: parent.height
                                width: Math.min(parent.width, parent.height * 9 / 16)
                                // No output until the first clip makes the players.
                                output: ShortVodOverviewController.core.playersMade
                                        ? ShortVodOverviewController.core.outputOfPlayer(surface.index) : null
                            }
                        }
                    }
                }

                MouseArea {
                    id: dragArea
                    objectName: "shortDragArea"
                    property real lastY: 0
                    anchors.fill: parent
                    preventStealing: true
                    onPressed: mouse => { lastY = mouse.y; layer.forceActiveFocus() }
                    onPositionChanged: mouse => {
                        page.core.dragBy(mouse.y - lastY)
                        lastY = mouse.y
                    }
                    onReleased: page.core.dragEnd()
                    onCanceled: page.core.dragEnd()
                    onWheel: wheel => page.oc.wheel(wheel.angleDelta.y)
                }
            }

            // The overlay.
            Text {
                objectName: "shortTitle"
                x: 36; y: 20
                width: parent.width - 200
                elide: Text.ElideRight
                visible: page.oc.hasCurrent
                text: page.oc.currentName
                color: Theme.textPrimary
                font.pixelSize: 18
                style: Text.Raised; styleColor: Theme.scrim
            }
            Column {
                anchors { right: parent.right; rightMargin: 50; verticalCenter: parent.verticalCenter }
                spacing: 20
                OverlayButton { objectName: "shortPrevious"; icon: "short_previous"; shown: page.oc.canPlayPrevious; onTapped: page.oc.playPrevious() }
                OverlayButton { objectName: "shortEnter"; icon: "short_enter"; shown: page.oc.hasCurrent; onTapped: page.oc.enter() }
                OverlayButton { objectName: "shortNext"; icon: "short_next"; shown: page.oc.canPlayNext; onTapped: page.oc.playNext() }
            }
            Rectangle {
                objectName: "shortPill"
                visible: page.oc.hasCurrent
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
                width: pillLabel.implicitWidth + 40
                height: 40
                radius: 20
                color: pillMouse.containsMouse ? Theme.mediaShade : Theme.scrimSoft
                border { color: Theme.accent; width: 1.5 }
                Text {
                    id: pillLabel
                    anchors.centerIn: parent
                    text: Tr.t(page.oc.pillText)
                    color: Theme.textPrimary
                    font.pixelSize: 16
                }
                MouseArea {
                    id: pillMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.oc.enter()
                }
            }
        }
    }
    CustomSideScrollbar {
        flickable: scroller
        visible: scroller.visible && scroller.interactive
        trackWidth: 15
        thumbRadius: 0
    }

    component OverlayButton: Item {
        id: button
        property string icon
        property bool shown: true
        signal tapped()
        width: 40; height: 40
        // Hidden buttons keep their place, so that the others do not move.
        opacity: shown ? (area.containsMouse ? 1 : 0.85) : 0
        enabled: shown
        Image {
            anchors.fill: parent
            source: "qrc:/assets/icons/" + button.icon + ".svg"
            sourceSize: Qt.size(80, 80)
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tapped()
        }
    }
}
