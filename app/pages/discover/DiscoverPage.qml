import QtQuick
import QtQuick.Controls
import Velmoro

// The home board: titled modules of ranking cards; pointing at a card lifts an enlarged copy.
Rectangle {
    id: page
    objectName: "discoverPage"
    color: Theme.background
    clip: true

    Component.onCompleted: DiscoverController.onReady()

    readonly property DiscoverHoverState hover: DiscoverController.hover

    BusyIndicator {
        anchors.centerIn: parent
        running: DiscoverController.loading
        visible: running
    }

    EmptyWidget {
        objectName: "discoverEmpty"
        anchors.fill: parent
        visible: !DiscoverController.loading && DiscoverController.isEmpty
        compact: true
    }

    Flickable {
        id: board
        objectName: "discoverBoard"
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        visible: !DiscoverController.loading && !DiscoverController.isEmpty
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: board.width
            topPadding: 40

            Repeater {
                model: DiscoverController.sections
                delegate: DiscoverSectionModule {
                    width: parent ? parent.width : 0
                }
            }
            Repeater {
                model: DiscoverController.ranks
                delegate: DiscoverSectionModule {
                    width: parent ? parent.width : 0
                }
            }
        }
    }

    // In the board's right margin, beside the cards.
    CustomSideScrollbar {
        objectName: "discoverScrollbar"
        flickable: board
        visible: board.visible
        anchors.right: page.right
        trackWidth: 15
        thumbRadius: 0
    }

    // Overlay copies: the shrinking card first, the hovered one on top. They take no input.
    DiscoverOverlayCopy {
        board: board
        boardArea: page
        hoverState: page.hover
        card: page.hover ? page.hover.exitingCard as DiscoverCard : null
        shown: page.hover !== null && page.hover.exitingIndex >= 0
        growing: false
    }
    DiscoverOverlayCopy {
        board: board
        boardArea: page
        hoverState: page.hover
        card: page.hover ? page.hover.hoveredCard as DiscoverCard : null
        shown: page.hover !== null && page.hover.hoveredIndex >= 0
        growing: page.hover !== null && !page.hover.isExiting
    }
}
