import QtQuick
import Velmoro

// The channel column: "发现", the channels, and the short-drama flyout beside it.
Rectangle {
    id: bar
    objectName: "sideBar"
    color: Theme.chrome

    HoverText {
        id: discover
        objectName: "sideBarDiscover"
        width: parent.width
        height: Theme.sideBarRowHeight
        text: Tr.t("发现")
        selected: SideBarController.isDiscoverSelected
        onClicked: SideBarController.onSelectDiscover()
    }

    ListView {
        id: list
        objectName: "sideBarChannels"
        anchors { top: discover.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: SideBarController.channels
        boundsBehavior: Flickable.StopAtBounds
        delegate: HoverText {
            id: row
            required property string name
            required property bool isShortDrama
            required property int index
            objectName: "sideBarChannel" + index
            width: ListView.view.width
            height: Theme.sideBarRowHeight
            text: name
            boldOnHover: isShortDrama
            // The discover board shows no channel as chosen, even when one stays selected behind it.
            selected: !SideBarController.isDiscoverSelected && SideBarController.selectedChannelIndex === index
                      || (isShortDrama && SideBarController.isExpandedItemSelected)
            onClicked: SideBarController.onSelectChannelAt(index)
            onHoveredChanged: if (isShortDrama) SideBarController.setEntryHovered(hovered)
            Component.onCompleted: if (isShortDrama) {
                SideBarController.shortDramaEntryBuilt()
                bar.flyoutAnchorY = Qt.binding(() => row.y - list.contentY + list.y)
            }
        }
    }

    property real flyoutAnchorY: 0

    Rectangle {
        id: flyout
        objectName: "shortDramaFlyout"
        visible: SideBarController.flyoutPresent
        // On its way out it takes no pointer: a click lands on what shows through it.
        enabled: SideBarController.flyoutVisible
        width: bar.width
        height: Math.max(1, SideBarController.microChannels.count) * Theme.sideBarRowHeight + 16
        y: bar.flyoutAnchorY
        x: bar.width + (SideBarController.flyoutVisible ? 0 : -0.3 * width)
        z: 10
        color: Theme.panel
        radius: 8
        border.color: Theme.divider
        opacity: SideBarController.flyoutVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        HoverHandler { onHoveredChanged: SideBarController.setFlyoutHovered(hovered) }
        // Between and around the rows a press stays on the panel, off the content under it.
        MouseArea { anchors.fill: parent }

        Column {
            anchors { fill: parent; topMargin: 8 }
            Repeater {
                model: SideBarController.microChannels
                delegate: HoverText {
                    required property string name
                    required property int index
                    objectName: "microChannel" + index
                    width: parent ? parent.width : 0
                    height: Theme.sideBarRowHeight
                    text: name
                    selected: SideBarController.selectedMicroChannelIndex === index
                    onClicked: SideBarController.onSelectMicroChannelAt(index)
                }
            }
        }
    }
}
