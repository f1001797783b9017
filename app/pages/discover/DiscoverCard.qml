import QtQuick
import Velmoro

// A ranking card: background picture, the first three posters, the first titles with places.
// `overlay` is the enlarged copy's form: no input, more and smaller title rows.
Item {
    id: card
    property int cateId: 0
    property string name
    property string backgroundUrl
    property var posters: [] // three slots; "" leaves one empty
    property var titles: []  // in place order
    property bool rankStyle: false
    property bool overlay: false
    property int cardIndex: -1
    property DiscoverHoverState hoverState: DiscoverController.hover

    readonly property int titleRows: overlay ? 6 : 3
    readonly property int titleSize: overlay ? 10 : 15
    readonly property int placeWidth: overlay ? 10 : 16
    // The enlarged copy is shown at 1.4 times its size.
    readonly property real decodeScale: overlay ? 1.4 : 1

    opacity: !overlay && hoverState && hoverState.hoveredIndex === cardIndex && !hoverState.isExiting
             && hoverState.exitingIndex !== cardIndex ? 0 : 1

    Component.onCompleted: if (!overlay) hoverState.registerCard(cardIndex, card)
    // At shutdown the controller (and its hover state) may go before the page.
    Component.onDestruction: if (!overlay && hoverState) hoverState.unregisterCard(cardIndex, card)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.surface
        clip: true
        SteadyImage {
            anchors.fill: parent
            url: card.backgroundUrl
            fillMode: Image.PreserveAspectCrop
            decodeSize: Qt.size(card.width * card.decodeScale, card.height * card.decodeScale)
        }
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        // 90 above the posters; only on a card too small for it and three title rows (a narrow
        // window, a large scale factor) does the space give way, so that the rows stay in sight.
        topPadding: card.rankStyle ? 14
                    : Math.max(8, Math.min(90, card.height - posters.height - 12 - titles.height - 8))

        Row {
            visible: card.rankStyle
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            bottomPadding: 16
            Image { source: "qrc:/assets/images/icon_wheat.svg"; width: 21; height: 21; sourceSize.width: 21; sourceSize.height: 21 }
            Text {
                objectName: "rankCardTitle"
                text: card.name
                color: Theme.textCaption
                font.family: Theme.fontFamily
                font.pixelSize: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Image { source: "qrc:/assets/images/icon_wheat.svg"; width: 21; height: 21; sourceSize.width: 21; sourceSize.height: 21; mirror: true }
        }

        // Posters of the first three entries; a missing one leaves its slot empty.
        Row {
            id: posters
            objectName: "cardPosters"
            spacing: 10
            width: parent.width
            Repeater {
                // A slot per place; a missing entry or an empty poster leaves it empty.
                model: card.posters.map(pic => ({ pic: pic, scale: card.decodeScale }))
                delegate: Item {
                    id: slot
                    required property var modelData
                    width: parent ? (parent.width - 20) / 3 : 0
                    height: width * 4 / 3
                    SteadyImage {
                        anchors.fill: parent
                        url: slot.modelData.pic
                        visible: slot.modelData.pic.length > 0
                        fillMode: Image.PreserveAspectCrop
                        decodeSize: Qt.size(slot.width * slot.modelData.scale, slot.height * slot.modelData.scale)
                    }
                }
            }
        }

        Item { width: 1; height: 12 }

        Flickable {
            width: parent.width
            height: Math.min(contentHeight, card.height - y - 8)
            contentHeight: titles.height
            clip: true
            interactive: !card.overlay
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: titles
                width: parent.width
                spacing: card.overlay ? 2 : 6
                Repeater {
                    // Everything a row shows comes with it: a row cannot reach the card.
                    model: card.titles.slice(0, card.titleRows).map((title, i) => ({
                        place: i + 1, name: title, rankStyle: card.rankStyle,
                        size: card.titleSize, placeWidth: card.placeWidth
                    }))
                    delegate: Row {
                        id: titleRow
                        required property var modelData
                        spacing: 6
                        width: parent ? parent.width : 0
                        Item {
                            width: titleRow.modelData.placeWidth
                            height: titleText.height
                            Text {
                                anchors.fill: parent
                                text: titleRow.modelData.place
                                font.family: Theme.fontFamily
                                font.pixelSize: titleRow.modelData.size
                                font.bold: true
                                color: Theme.textPrimary
                                visible: titleRow.modelData.rankStyle
                            }
                            DiscoverPlaceNumber {
                                visible: !titleRow.modelData.rankStyle
                                place: titleRow.modelData.place
                                pixelSize: titleRow.modelData.size
                                textBaseline: titleText.baselineOffset
                            }
                        }
                        Text {
                            id: titleText
                            width: titleRow.width - titleRow.modelData.placeWidth - 6
                            text: titleRow.modelData.name
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: titleRow.modelData.size
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    HoverHandler {
        enabled: !card.overlay
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: {
            if (!card.hoverState) return
            if (hovered) card.hoverState.enter(card.cardIndex, card.cateId, card.name)
            else card.hoverState.leave(card.cardIndex, card.cateId, card.name)
        }
    }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; enabled: !card.overlay; onTapped: DiscoverController.onClickItem(card.cateId) }
}
