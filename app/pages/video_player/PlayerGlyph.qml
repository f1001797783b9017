import QtQuick
import Velmoro

// The player's line icons, drawn rather than loaded: play, pause, previous, next, back, forward,
// volume, fullscreen, pip.
Canvas {
    id: glyph
    property string kind: "play"
    property color color: "white"
    implicitWidth: 24
    implicitHeight: 24
    onKindChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height
        ctx.reset()
        ctx.fillStyle = color
        ctx.strokeStyle = color
        ctx.lineWidth = Math.max(1.5, w / 14)
        ctx.lineJoin = "round"
        function tri(x0, x1) {
            ctx.beginPath(); ctx.moveTo(x0, h * 0.2); ctx.lineTo(x1, h * 0.5); ctx.lineTo(x0, h * 0.8); ctx.closePath(); ctx.fill()
        }
        function arc(clockwise) {
            ctx.beginPath(); ctx.arc(w / 2, h / 2, w * 0.38, clockwise ? -2.4 : -0.74, clockwise ? 1.8 : 4.0, !clockwise); ctx.stroke()
        }
        switch (kind) {
        case "play": tri(w * 0.28, w * 0.8); break
        case "pause": ctx.fillRect(w * 0.26, h * 0.2, w * 0.16, h * 0.6); ctx.fillRect(w * 0.58, h * 0.2, w * 0.16, h * 0.6); break
        case "next": tri(w * 0.22, w * 0.66); ctx.fillRect(w * 0.68, h * 0.2, w * 0.1, h * 0.6); break
        case "previous":
            ctx.beginPath(); ctx.moveTo(w * 0.78, h * 0.2); ctx.lineTo(w * 0.34, h * 0.5); ctx.lineTo(w * 0.78, h * 0.8); ctx.closePath(); ctx.fill()
            ctx.fillRect(w * 0.22, h * 0.2, w * 0.1, h * 0.6); break
        case "backward": arc(false); break
        case "forward": arc(true); break
        case "volume":
            ctx.beginPath(); ctx.moveTo(w * 0.15, h * 0.38); ctx.lineTo(w * 0.3, h * 0.38); ctx.lineTo(w * 0.52, h * 0.18)
            ctx.lineTo(w * 0.52, h * 0.82); ctx.lineTo(w * 0.3, h * 0.62); ctx.lineTo(w * 0.15, h * 0.62); ctx.closePath(); ctx.fill()
            ctx.beginPath(); ctx.arc(w * 0.52, h / 2, w * 0.25, -0.8, 0.8); ctx.stroke(); break
        case "fullscreen":
        case "fullscreenExit":
            const a = w * 0.18, b = w * 0.82, l = w * 0.22
            ctx.beginPath()
            ctx.moveTo(a, a + l); ctx.lineTo(a, a); ctx.lineTo(a + l, a)
            ctx.moveTo(b - l, a); ctx.lineTo(b, a); ctx.lineTo(b, a + l)
            ctx.moveTo(b, b - l); ctx.lineTo(b, b); ctx.lineTo(b - l, b)
            ctx.moveTo(a + l, b); ctx.lineTo(a, b); ctx.lineTo(a, b - l)
            ctx.stroke(); break
        case "pip":
            ctx.strokeRect(w * 0.12, h * 0.2, w * 0.76, h * 0.6); ctx.fillRect(w * 0.5, h * 0.5, w * 0.32, h * 0.24); break
        }
    }
}
