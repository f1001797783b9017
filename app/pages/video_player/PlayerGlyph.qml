import QtQuick

// The player's icons from assets/icons, drawn white at the item's size (the picture-in-picture one
// in the accent). Tinting needs a shader, which the software renderer lacks, so each SVG carries
// its colour and a dimmer icon takes opacity.
Image {
    id: glyph
    property string kind: "play"
    readonly property var files: ({
        play: "ic_play.svg", pause: "ic_pause.svg", playSmall: "ic_play_p.svg", pauseSmall: "ic_pause_p.svg",
        previous: "ic_skip_previous_p.svg", next: "ic_skip_next_p.svg",
        backward: "ic_backward15.svg", forward: "ic_forward15.svg", volume: "ic_volume.svg",
        fullscreen: "ic_fullscreen.svg", fullscreenExit: "ic_fullscreen_exit.svg", pip: "ic_pip.svg"
    })
    source: "qrc:/assets/icons/" + files[kind]
    sourceSize: Qt.size(Math.max(1, Math.round(width)), Math.max(1, Math.round(height)))
    fillMode: Image.PreserveAspectFit
    smooth: true
}
