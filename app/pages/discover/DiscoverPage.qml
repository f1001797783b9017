import QtQuick
import QtQuick.Controls
import Velmoro

// The home board: titled modules of ranking cards; pointing at a card lifts an enlarged copy.
Rectangle {
    id: page
    objectName: "discoverPage"
    color: Theme.background
    clip: true

    readonly property var controller: DiscoverController
    Component.onCompleted: controller.onReady()

    DiscoverHoverState { id: hover }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.controller.loading
        visible: running
    }

    Text {
        objectName: "discoverEmpty"
        anchors.centerIn: parent
        visible: !page.controller.loading && page.controller.isEmpty
        text: Tr.t("没有内容哦")
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }

    Flickable {
        id: board
        objectName: "discoverBoard"
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        visible: !page.controller.loading && !page.controller.isEmpty
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        readonly property real cardWidth: DiscoverGrid.cardWidth(width)
        readonly property int columns: DiscoverGrid.columns(width)

        Column {
            id: column
            width: board.width
            topPadding: 40

            Repeater {
                model: page.controller.sections
                delegate: DiscoverSectionModule {
                    width: column.width
                    module: modelData
                    baseIndex: index * 1000
                    rankStyle: false
                    columns: board.columns
                    cardWidth: board.cardWidth
                    hoverState: hover
                    onCardClicked: cateId => page.controller.onClickItem(cateId)
                }
            }
            Repeater {
                model: page.controller.ranks
                delegate: DiscoverSectionModule {
                    width: column.width
                    module: modelData
                    baseIndex: 100000 + index * 1000
                    rankStyle: true
                    columns: board.columns
                    cardWidth: board.cardWidth
                    hoverState: hover
                    onCardClicked: cateId => page.controller.onClickItem(cateId)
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
        hoverState: hover
        card: page.findCard(hover.exitingIndex)
        shown: hover.exitingIndex >= 0
        growing: false
    }
    DiscoverOverlayCopy {
        board: board
        boardArea: page
        hoverState: hover
        card: page.findCard(hover.hoveredIndex)
        shown: hover.hoveredIndex >= 0
        growing: !hover.isExiting
    }

    function findCard(cardIndex) {
        if (cardIndex < 0)
            return null
        return page.cardRegistry[cardIndex] || null
    }
    property var cardRegistry: ({})
    function registerCard(cardIndex, item) {
        const copy = Object.assign({}, cardRegistry)
        if (item)
            copy[cardIndex] = item
        else
            delete copy[cardIndex]
        cardRegistry = copy
    }
}
