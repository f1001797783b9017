pragma Singleton
import QtQuick

// Colours and type shared by every screen: a near-black ground, white text at a few fixed
// strengths and one green accent.
QtObject {
    readonly property color primary: "#2FE6AF"
    readonly property color accent: "#2FE6AF"
    readonly property color background: "#0E0F13"
    readonly property color chrome: "#0A0B0E"
    readonly property color surface: "#17181D"
    readonly property color surfaceRaised: "#202128"
    readonly property color panel: "#1C1D23"
    readonly property color divider: Qt.rgba(1, 1, 1, 0.08)
    readonly property color textPrimary: "#FFFFFF"
    readonly property color textSecondary: Qt.rgba(1, 1, 1, 0.6)
    readonly property color textTertiary: Qt.rgba(1, 1, 1, 0.4)
    readonly property color textMuted: "#9A9BA1"
    readonly property color iconIdle: "#C8C9CE"
    // The titled bar of a screen: light, with a black title.
    readonly property color appBar: "#F2F3F5"
    readonly property color appBarTitle: "#000000"
    // Player controls at rest (labels of the menu buttons).
    readonly property color controlIdle: Qt.rgba(1, 1, 1, 0.7)
    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property int toolBarHeight: 60
    readonly property int sideBarRowHeight: 44
}
