import QtQuick
import Velmoro

// The menu under the menu button: language, feedback, about.
Rectangle {
    objectName: "menuPanel"
    width: 160
    height: column.height + 16
    radius: 10
    color: Theme.panel
    border.color: Theme.divider

    HoverHandler {
        onHoveredChanged: hovered ? ToolBarController.cancelHideOverlay(ToolBarController.Menu)
                                  : ToolBarController.hideOverlay(ToolBarController.Menu)
    }

    Column {
        id: column
        y: 8
        width: parent.width
        Repeater {
            model: ToolBarController.menuKeys
            HoverText {
                required property string modelData
                required property int index
                width: parent ? parent.width : 0
                height: 40
                text: Tr.t(modelData)
                pixelSize: 14
                normalColor: Theme.textPrimary
                onClicked: ToolBarController.onMenuTap(index)
            }
        }
    }
}
