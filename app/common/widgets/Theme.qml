pragma Singleton
import QtQuick

// Colours and type shared by every screen. Light mode with the accent as seed; screens paint
// their own near-black backgrounds.
QtObject {
    readonly property color primary: "#2FE6AF"
    readonly property color background: "#0E0F13"
    readonly property color surface: "#17181D"
    readonly property color surfaceRaised: "#202128"
    readonly property color divider: Qt.rgba(1, 1, 1, 0.08)
    readonly property color textPrimary: "#FFFFFF"
    readonly property color textSecondary: Qt.rgba(1, 1, 1, 0.6)
    readonly property color textTertiary: Qt.rgba(1, 1, 1, 0.4)
    readonly property string fontFamily: "Noto Sans CJK SC"
}
