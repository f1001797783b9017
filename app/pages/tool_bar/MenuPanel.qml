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
            model: ToolBarController.menuLabels
            HoverText {
                required property string modelData
                required property int index
                width: column.width
                height: 40
                text: modelData
                pixelSize: 14
                normalColor: Theme.textPrimary
                onClicked: ToolBarController.onMenuTap(index)
            }
        }
    }
}
