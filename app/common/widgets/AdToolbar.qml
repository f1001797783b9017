import QtQuick
import Velmoro

// The strip on every ad: the countdown ("5s"), "免广告" and, on dialogs, "关闭". The countdown
// ticks once a second while it runs and ends the ad ("dismiss") one second after showing 1s.
Row {
    id: bar
    // Seconds; 0 or less: no countdown, the ad ends only by the viewer or its video.
    property int countDown: 0
    property bool showClose: false
    // Changing it starts the countdown again (a new ad in the same place).
    property int serial: 0
    property int remaining: 0
    signal adFree()
    signal dismiss()

    spacing: 8
    function restart() {
        remaining = countDown > 0 ? countDown : 0
        if (remaining > 0) ticker.restart()
        else ticker.stop()
    }
    Component.onCompleted: restart()
    onSerialChanged: restart()
    onCountDownChanged: restart()
    onVisibleChanged: if (!visible) ticker.stop()

    Timer {
        id: ticker
        objectName: "adCountdownTimer"
        interval: 1000
        repeat: true
        onTriggered: {
            if (bar.remaining <= 1) {
                stop()
                bar.remaining = 0
                Qt.callLater(() => { if (bar.visible) bar.dismiss() })
            } else {
                bar.remaining -= 1
            }
        }
    }

    component Chip: Rectangle {
        id: chip
        property string label
        property bool clickable: true
        signal tapped()
        height: 30
        width: chipText.implicitWidth + 24
        radius: 15
        color: chipHover.hovered && clickable ? Theme.mediaButtonHover : Theme.mediaButton
        border.color: Theme.chipBorder
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        HoverHandler { id: chipHover; enabled: chip.clickable; cursorShape: Qt.PointingHandCursor }
        TapHandler { enabled: chip.clickable; onTapped: chip.tapped() }
    }

    Chip { objectName: "adCountdown"; visible: bar.remaining > 0; clickable: false; label: bar.remaining + "s" }
    Chip { objectName: "adFreeButton"; label: Tr.t("免广告"); onTapped: bar.adFree() }
    Chip { objectName: "adCloseButton"; visible: bar.showClose; label: Tr.t("关闭"); onTapped: bar.dismiss() }
}
