import QtQuick

// An asynchronous picture decoded at a size that never changes while it loads: Qt 6.4 leaves an
// image whose decode size changes mid-load waiting forever (a grey box, and a spinner over it
// that keeps the window drawing). A size changed meanwhile is decoded again once the load ends.
// Set `url` (not `source`) and, when it differs from the item's own size, `decodeSize`.
Image {
    id: image
    property string url
    property size decodeSize: Qt.size(width, height)
    property size steadySize: Qt.size(0, 0)

    asynchronous: true
    sourceSize: steadySize
    // Nothing is asked for before there is a size to decode at.
    source: steadySize.width > 0 && steadySize.height > 0 ? url : ""

    function fit() {
        if (status === Image.Loading) return
        const w = Math.round(decodeSize.width), h = Math.round(decodeSize.height)
        if (w > 0 && h > 0 && (steadySize.width !== w || steadySize.height !== h))
            steadySize = Qt.size(w, h)
    }
    onDecodeSizeChanged: fit()
    onStatusChanged: fit()
    Component.onCompleted: fit()
}
