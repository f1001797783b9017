import QtQuick
import Velmoro

// The frame of a top-level screen: near-black ground and an app bar when titled.
Rectangle {
    id: root
    property string title
    default property alias body: content.data
    color: Theme.background

    IAppBar { id: bar; visible: root.title.length > 0; title: root.title; width: parent.width }
    Item {
        id: content
        anchors { top: bar.visible ? bar.bottom : parent.top; left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
