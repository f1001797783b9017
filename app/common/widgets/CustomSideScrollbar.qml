import QtQuick
import Velmoro

// A thin scrollbar on the right of a Flickable; the thumb's geometry comes from ScrollbarMath.
Item {
    id: root
    required property Flickable flickable
    property real trackWidth: 6
    property color thumbColor: Theme.scrollThumb
    property real thumbRadius: 4
    readonly property real maxExtent: flickable ? Math.max(0, flickable.contentHeight - flickable.height) : 0
    property real dragStartY: 0
    property real dragStartTop: 0

    width: trackWidth
    anchors { top: flickable.top; bottom: flickable.bottom; right: flickable.right }

    Rectangle {
        id: thumb
        objectName: "scrollbarThumb"
        visible: root.maxExtent > 0
        width: root.trackWidth
        radius: root.thumbRadius
        color: drag.active ? Qt.lighter(root.thumbColor, 1.4) : root.thumbColor
        height: ScrollbarMath.thumbHeight(root.height, root.maxExtent)
        y: ScrollbarMath.thumbTop(root.flickable.contentY - root.flickable.originY, root.maxExtent, root.height, height)

        DragHandler {
            id: drag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: if (active) {
                root.dragStartY = centroid.scenePressPosition.y
                root.dragStartTop = thumb.y
            }
            onCentroidChanged: if (active) {
                const offset = ScrollbarMath.dragOffset(root.dragStartTop, root.dragStartY, centroid.scenePosition.y,
                                                        root.height, thumb.height, root.maxExtent)
                if (offset !== undefined) root.flickable.contentY = offset + root.flickable.originY
            }
        }
    }
}
