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
    // Text and icons at the strengths the screens use beside the three above.
    readonly property color textBody: Qt.rgba(1, 1, 1, 0.7)
    readonly property color textCaption: Qt.rgba(1, 1, 1, 0.5)
    // Dark text on the accent, on light fills and on the level badge.
    readonly property color textOnAccent: "#000000"
    readonly property color textOnLight: "#000000"

    // Layers over pictures, video and the window.
    readonly property color videoBackdrop: "#000000"
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.5)
    readonly property color scrimSoft: Qt.rgba(0, 0, 0, 0.35)
    readonly property color scrimStrong: Qt.rgba(0, 0, 0, 0.7)
    readonly property color mediaShade: Qt.rgba(0, 0, 0, 0.6)
    readonly property color posterShade: "#000000"
    readonly property color mediaButton: Qt.rgba(0, 0, 0, 0.55)
    readonly property color mediaButtonHover: Qt.rgba(0, 0, 0, 0.75)
    readonly property color imagePlaceholder: Qt.rgba(0, 0, 0, 0.2)
    readonly property color imageSpinner: Qt.rgba(1, 1, 1, 0.7)
    readonly property color shadow: Qt.rgba(0, 0, 0, 0.10)
    readonly property color footer: "#000000"

    // Light fills on the dark ground.
    readonly property color hoverTint: Qt.rgba(1, 1, 1, 0.08)
    readonly property color cardTint: Qt.rgba(1, 1, 1, 0.05)
    readonly property color tile: Qt.rgba(1, 1, 1, 0.06)
    readonly property color tileCurrent: Qt.rgba(1, 1, 1, 0.16)
    readonly property color shimmer: Qt.rgba(1, 1, 1, 0.12)
    readonly property color adSlot: Qt.rgba(1, 1, 1, 0.04)
    readonly property color pillFill: Qt.rgba(1, 1, 1, 0.18)
    readonly property color pillBorder: Qt.rgba(1, 1, 1, 0.3)
    readonly property color chipBorder: Qt.rgba(1, 1, 1, 0.25)
    readonly property color scrollThumb: Qt.rgba(1, 1, 1, 0.25)

    // Panels and controls.
    readonly property color dialog: "#222222"
    readonly property color listPanel: "#1A1A1A"
    readonly property color overlayPanel: "#16171C"
    readonly property color menu: Qt.rgba(0.08, 0.08, 0.1, 0.92)
    readonly property color buttonIdle: "#2A2B31"
    readonly property color fieldFocused: "#24252C"
    readonly property color pill: "#333333"
    readonly property color pillSelected: "#444444"
    readonly property color chipSelected: "#1DB592"
    readonly property color submitDisabled: "#284E43"
    readonly property color commentStrip: "#12302A"
    readonly property color heroGradientTop: "#1F4D43"
    // The brand gradient of form and return buttons, and the comment button's start.
    readonly property color gradientStart: "#0598D6"
    readonly property color gradientEnd: "#46EB86"
    readonly property color sendGradientStart: "#3B7BFF"

    // The accent at other strengths.
    readonly property color accentSoft: Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.5)
    readonly property color accentHover: Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.12)
    readonly property color accentGlow: Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.1)
    readonly property color accentRing: Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.3)
    readonly property color focusRing: Qt.rgba(0x2F / 255, 0xE6 / 255, 0xAF / 255, 0.6)

    // Player.
    readonly property color seekTrack: Qt.rgba(1, 1, 1, 0.24)
    readonly property color seekTick: Qt.rgba(1, 1, 1, 0.5)
    readonly property color stepLabel: Qt.rgba(1, 1, 1, 0.3)

    // Marks: scores, places, badges, states.
    readonly property color score: "#FF9F1A"
    readonly property color scoreGold: "#FFD540"
    readonly property color rankFirst: "#FF3333"
    readonly property color rankSecond: "#FF5C00"
    readonly property color rankThird: "#FFD540"
    readonly property color rankOther: "#808080"
    readonly property color rankBadge: "#4A4B52"
    readonly property color medalFirst: "#FF4A4A"
    readonly property color medalFirstDeep: "#2A1518"
    readonly property color medalSecond: "#FF7A2E"
    readonly property color medalSecondDeep: "#2E1F16"
    readonly property color medalThird: "#FFE14D"
    readonly property color medalThirdDeep: "#2A2614"
    readonly property color placeOther: "#999999"
    readonly property color placeOtherDeep: "#25252C"
    readonly property color badgeNew: "#E8413C"
    readonly property color levelBadge: "#7CE08A"
    readonly property color vipBackground: "#3A2F12"
    readonly property color vipText: "#FFD36B"
    readonly property color link: "#4DA3FF"
    readonly property color danger: "#E5484D"
    readonly property color error: "#FF4D4F"

    // A theme colour at another opacity.
    function withAlpha(c, alpha) { return Qt.rgba(c.r, c.g, c.b, alpha) }

    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property int toolBarHeight: 60
    readonly property int sideBarRowHeight: 44
}
