import QtQuick

// A picture with rounded corners, cut without a shader or an offscreen layer (the software
// renderer has neither, and a corner mask needs a plain colour behind it): the picture is shown
// in rectangular bands, one per pixel row of each corner, each band clipped to the width the
// corner's arc leaves at that row. Every band shows the same cached picture.
Item {
    id: root
    property url source
    property int radius: 4
    property int fillMode: Image.PreserveAspectCrop
    property size sourceSize: Qt.size(width, height)
    readonly property int status: probe.status

    // Row bands of the corners (top and bottom) and the straight middle band.
    readonly property var bands: {
        const r = Math.max(0, Math.min(radius, Math.floor(width / 2), Math.floor(height / 2)))
        const out = [{ x: 0, y: r, w: width, h: Math.max(0, height - 2 * r) }]
        for (let i = 0; i < r; ++i) {
            const dy = r - i - 0.5
            const inset = r - Math.sqrt(r * r - dy * dy)
            out.push({ x: inset, y: i, w: width - 2 * inset, h: 1 })
            out.push({ x: inset, y: height - 1 - i, w: width - 2 * inset, h: 1 })
        }
        return out
    }

    // Loads the picture once and holds it in the cache for the bands.
    Image {
        id: probe
        visible: false
        source: root.source
        asynchronous: true
        sourceSize: root.sourceSize
    }
    Repeater {
        model: root.bands
        delegate: Item {
            id: band
            required property var modelData
            objectName: "roundedImageBand"
            x: modelData.x; y: modelData.y; width: modelData.w; height: modelData.h
            clip: true
            Image {
                x: -band.x; y: -band.y
                width: root.width; height: root.height
                // Asked for once the first copy is in: the rest come from the image cache.
                source: probe.status === Image.Ready ? root.source : ""
                asynchronous: true
                fillMode: root.fillMode
                sourceSize: root.sourceSize
            }
        }
    }
}
