import QtQuick
import Velmoro

// The enlarged copy of a card above the board. It follows its card while the board scrolls
// and stays inside the board when scaled.
Item {
    id: copy
    property Item board
    property Item boardArea
    property DiscoverCard card
    property DiscoverHoverState hoverState
    property bool shown: false
    property bool growing: true

    // A card not laid out yet gives no copy.
    visible: shown && card !== null && card.width > 0
    enabled: false
    width: card ? card.width : 0
    height: card ? card.height : 0

    readonly property point place: {
        if (!card || !boardArea || !copy.hoverState)
            return Qt.point(0, 0)
        void board.contentY // follow the scroll
        const p = card.mapToItem(boardArea, 0, 0)
        return copy.hoverState.overlayPosition(p, Qt.size(card.width, card.height),
                                                  Qt.size(boardArea.width, boardArea.height))
    }
    x: place.x
    y: place.y
    z: growing ? 2 : 1

    // A new card starts from the other end of its animation: growing copies from 1.0,
    // shrinking ones from 1.4; opacity follows the scale while shrinking.
    scale: 1.0
    opacity: growing || !hoverState ? 1 : hoverState.exitOpacity(scale)
    Behavior on scale { id: scaleBehavior; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    function jumpTo(value) {
        scaleBehavior.enabled = false
        scale = value
        scaleBehavior.enabled = true
    }
    onCardChanged: { jumpTo(growing ? 1.0 : 1.4); scale = visible && growing ? 1.4 : 1.0 }
    onGrowingChanged: scale = visible && growing ? 1.4 : 1.0
    onVisibleChanged: if (visible) scale = growing ? 1.4 : 1.0; else jumpTo(1.0)

    DiscoverCard {
        anchors.fill: parent
        visible: copy.visible
        cateId: copy.card ? copy.card.cateId : 0
        name: copy.card ? copy.card.name : ""
        backgroundUrl: copy.card ? copy.card.backgroundUrl : ""
        posters: copy.card ? copy.card.posters : []
        titles: copy.card ? copy.card.titles : []
        rankStyle: copy.card ? copy.card.rankStyle : false
        overlay: true
    }
}
