import QtQuick
import Velmoro

// Grips along the frameless window's edges and corners: a press hands the resize to the window
// manager. Above the pages, 5 px wide, only while the window can be resized.
Item {
    id: edges
    anchors.fill: parent
    visible: WindowFrame.resizable
    readonly property int grip: 5

    component Grip: MouseArea {
        required property int edgeFlags
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => { mouse.accepted = WindowFrame.startResize(edgeFlags) }
    }

    Grip { edgeFlags: Qt.TopEdge; anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: edges.grip * 2; rightMargin: edges.grip * 2 } height: edges.grip; cursorShape: Qt.SizeVerCursor }
    Grip { edgeFlags: Qt.BottomEdge; anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: edges.grip * 2; rightMargin: edges.grip * 2 } height: edges.grip; cursorShape: Qt.SizeVerCursor }
    Grip { edgeFlags: Qt.LeftEdge; anchors { top: parent.top; bottom: parent.bottom; left: parent.left; topMargin: edges.grip * 2; bottomMargin: edges.grip * 2 } width: edges.grip; cursorShape: Qt.SizeHorCursor }
    Grip { edgeFlags: Qt.RightEdge; anchors { top: parent.top; bottom: parent.bottom; right: parent.right; topMargin: edges.grip * 2; bottomMargin: edges.grip * 2 } width: edges.grip; cursorShape: Qt.SizeHorCursor }
    Grip { edgeFlags: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: edges.grip * 2; height: edges.grip * 2; cursorShape: Qt.SizeFDiagCursor }
    Grip { edgeFlags: Qt.BottomEdge | Qt.RightEdge; x: parent.width - width; y: parent.height - height; width: edges.grip * 2; height: edges.grip * 2; cursorShape: Qt.SizeFDiagCursor }
    Grip { edgeFlags: Qt.TopEdge | Qt.RightEdge; x: parent.width - width; y: 0; width: edges.grip * 2; height: edges.grip * 2; cursorShape: Qt.SizeBDiagCursor }
    Grip { edgeFlags: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: parent.height - height; width: edges.grip * 2; height: edges.grip * 2; cursorShape: Qt.SizeBDiagCursor }
}
