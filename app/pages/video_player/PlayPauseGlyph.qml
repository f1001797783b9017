import QtQuick

// Pause while playing, play while paused. A change crosses over in 200 ms: the outgoing icon fades,
// shrinks to 80 % and turns by an eighth of a turn while the incoming one does the reverse. The
// first state shows without animation.
Item {
    id: root
    property bool playing: false
    // The bottom bar's pair; the centre bar's otherwise.
    property bool small: false
    property bool animated: false
    Component.onCompleted: animated = true
    implicitWidth: 24
    implicitHeight: 24

    component Face: PlayerGlyph {
        id: face
        property bool shown
        property int turn
        anchors.fill: parent
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.8
        rotation: shown ? 0 : turn
        Behavior on opacity { enabled: root.animated; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on scale { enabled: root.animated; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on rotation { enabled: root.animated; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
    Face { kind: root.small ? "pauseSmall" : "pause"; shown: root.playing; turn: 45 }
    Face { kind: root.small ? "playSmall" : "play"; shown: !root.playing; turn: -45 }
}
