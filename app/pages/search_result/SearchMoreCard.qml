import QtQuick
import Velmoro

// A card of a "more" grid: landscape for a whole category, portrait for a module.
Item {
    id: card
    required property int index
    required property string cardName
    required property string cardPoster
    required property string continu
    property bool landscape: false
    objectName: "moreCard" + index
    width: landscape ? 296 : 166
    height: landscape ? 250 : 305

    NetImageCached {
        id: posterBox
        width: parent.width
        height: card.landscape ? 184 : 245
        radius: 6
        url: card.cardPoster
    }
    Text {
        id: nameText
        anchors { top: posterBox.bottom; topMargin: 8; left: parent.left; right: parent.right }
        text: card.cardName
        color: hover.hovered ? Theme.accent : Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 16
        elide: Text.ElideRight
    }
    Text {
        anchors { top: nameText.bottom; topMargin: 4; left: parent.left; right: parent.right }
        text: card.continu
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 13
        elide: Text.ElideRight
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: SearchResultController.onSelectSearchResult(card.index) }
}
