import QtQuick
import Velmoro

// The seek bar: hover preview, drag seeking (the video follows), buffered and played ranges,
// thumb, opening and ending ticks. Made anew for every episode.
Item {
    id: bar
    required property PlayerCoreController controller
    required property PlayerControls controls
    readonly property var player: controller.player
    property bool hovered: false
    property bool pressed: false
    property real fraction: 0
    // The custom-mark prompts may be offered once the viewer has dragged.
    property bool marksOffered: false
    onMarksOfferedChanged: if (marksOffered) controller.skip.offerCustomMarks()
    readonly property var skip: controller.skip
    readonly property real duration: player.duration
    function frac(v) { return duration > 0 ? Math.max(0, Math.min(1, v / duration)) : 0 }
    readonly property real played: pressed ? fraction : frac(player.position)
    readonly property real barHeight: hovered ? 4 : 2
    // The ranges glide only while shown: hidden, an animation per position notice (every 200 ms)
    // kept the window drawing through the whole video.
    height: 36 + 12
    Component.onDestruction: controller.view.isDragging = false

    Item {
        id: track
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 6 }
        height: 10
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: bar.barHeight; color: Theme.seekTrack
            Behavior on height { NumberAnimation { duration: 150 } } }
        Rectangle { objectName: "hoverRange"; anchors.verticalCenter: parent.verticalCenter; width: bar.fraction * parent.width; height: bar.barHeight; color: Theme.seekTrack
            Behavior on width { enabled: bar.visible; NumberAnimation { duration: 150 } } }
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: bar.frac(bar.player.bufferedPosition) * parent.width
            height: bar.barHeight; color: Theme.accentSoft
            Behavior on width { enabled: bar.visible; NumberAnimation { duration: 150 } } }
        Rectangle { objectName: "playedRange"; anchors.verticalCenter: parent.verticalCenter; width: bar.played * parent.width; height: bar.barHeight; color: Theme.accent
            Behavior on width { enabled: bar.visible; NumberAnimation { duration: 150 } } }
        Repeater {
            model: [bar.controller.currentPlayOpening * 1000, bar.controller.currentPlayEnding * 1000]
            Rectangle {
                required property var modelData
                visible: modelData > 0
                x: 5 + (track.width - 5) * bar.frac(modelData) - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 2.5; height: bar.hovered || bar.pressed ? 10 : 0
                color: Theme.seekTick
            }
        }
        Rectangle {
            property real diameter: bar.hovered || bar.pressed ? 10 : 0
            x: (track.width - 5) * bar.played
            anchors.verticalCenter: parent.verticalCenter
            width: diameter; height: diameter; radius: diameter / 2; color: Theme.accent
            Behavior on diameter { NumberAnimation { duration: 150 } }
        }
    }
    // The prompts in the 36 px above the bar.
    SkipPrompt {
        objectName: "customOpeningPrompt"
        anchors.left: parent.left
        shown: bar.skip.customOpeningPromptShown
        text: bar.skip.customOpeningText
        onTapped: bar.skip.setCustomOpeningHere()
    }
    Row {
        anchors.right: parent.right
        spacing: 8
        SkipPrompt { objectName: "openingPrompt"; shown: bar.skip.openingPromptShown; text: Tr.t("跳过片头"); onTapped: bar.skip.skipOpening() }
        SkipPrompt { objectName: "nextPrompt"; shown: bar.skip.nextPromptShown; text: Tr.t("播放下一集"); onTapped: bar.skip.playNext() }
        SkipPrompt {
            objectName: "customEndingPrompt"
            shown: bar.skip.customEndingPromptShown
            text: bar.skip.customEndingText
            onTapped: bar.skip.setCustomEndingHere()
        }
        SkipPrompt { objectName: "resetPrompt"; shown: bar.skip.resetPromptShown; text: Tr.t("重设全集片头与片尾时间"); onTapped: bar.skip.resetCustomMarks() }
    }

    MouseArea {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 20
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        function at(x) { return Math.max(0, Math.min(1, x / width)) }
        onEntered: bar.hovered = true
        onExited: { bar.hovered = false; bar.fraction = 0 }
        onPositionChanged: mouse => {
            bar.hovered = true
            bar.fraction = at(mouse.x)
            if (pressed) {
                bar.marksOffered = true
                bar.controller.seekTo(bar.duration * bar.fraction)
            }
        }
        onPressed: mouse => { bar.controls.seekStarted(); bar.pressed = true; bar.fraction = at(mouse.x) }
        onReleased: {
            bar.controls.seekEnded()
            bar.pressed = false
            bar.controller.seekTo(bar.duration * bar.fraction)
        }
    }

    // Slides up from a fifth of its height below while fading in (200 ms), and back.
    component SkipPrompt: Item {
        id: prompt
        property bool shown: false
        property alias text: label.text
        signal tapped()
        width: visible ? box.width : 0
        height: 36
        visible: shown || box.opacity > 0
        Rectangle {
            id: box
            width: label.implicitWidth + 40
            height: Math.min(36, label.implicitHeight + 12)
            radius: 4
            color: Theme.scrimStrong
            opacity: prompt.shown ? 1 : 0
            y: prompt.shown ? 0 : height * 0.2
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            Text { id: label; anchors.centerIn: parent; color: Theme.accent; font.pixelSize: 16 }
            MouseArea { anchors.fill: parent; enabled: prompt.shown; cursorShape: Qt.PointingHandCursor; onClicked: prompt.tapped() }
        }
    }
}
