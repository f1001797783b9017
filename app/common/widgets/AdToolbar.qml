import QtQuick
import Velmoro

// The strip on every ad: the countdown ("5s"), "免广告" and, on dialogs, "关闭". The countdown
// and its end are decided by AdCountdown; the strip shows it and passes its end on ("dismiss").
Row {
    id: bar
    // Seconds; 0 or less: no countdown, the ad ends only by the viewer or its video.
    property int countDown: 0
    property bool showClose: false
    // Changing it starts the countdown again (a new ad in the same place).
    property int serial: 0
    readonly property int remaining: countdown.remaining
    signal adFree()
    signal dismiss()

    spacing: 8

    AdCountdown {
        id: countdown
        countDown: bar.countDown
        serial: bar.serial
        active: bar.visible
        onFinished: bar.dismiss()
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
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; enabled: chip.clickable; onTapped: chip.tapped() }
    }

    Chip { objectName: "adCountdown"; visible: bar.remaining > 0; clickable: false; label: bar.remaining + "s" }
    Chip { objectName: "adFreeButton"; label: Tr.t("免广告"); onTapped: bar.adFree() }
    Chip { objectName: "adCloseButton"; visible: bar.showClose; label: Tr.t("关闭"); onTapped: bar.dismiss() }
}
