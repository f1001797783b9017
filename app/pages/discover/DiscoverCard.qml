import QtQuick
import Velmoro

// A ranking card: background picture, the first three posters, the first titles with places.
// `overlay` is the enlarged copy's form: no input, more and smaller title rows.
Item {
    id: card
    property var item
    property bool rankStyle: false
    property bool overlay: false
    property int cardIndex: -1
    property DiscoverHoverState hoverState
    signal clicked()

    readonly property var ranks: item ? item.ranks : []
    readonly property int titleRows: overlay ? 6 : 3
    readonly property int titleSize: overlay ? 10 : 15
    readonly property int placeWidth: overlay ? 10 : 16
    // The enlarged copy is shown at 1.4 times its size.
    readonly property real decodeScale: overlay ? 1.4 : 1

    opacity: !overlay && hoverState && hoverState.hoveredIndex === cardIndex && !hoverState.isExiting
             && hoverState.exitingIndex !== cardIndex ? 0 : 1

    Component.onCompleted: if (!overlay) page.registerCard(cardIndex, card)
    Component.onDestruction: if (!overlay) page.registerCard(cardIndex, null)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.surface
        clip: true
        Image {
            anchors.fill: parent
            source: card.item ? card.item.backgroundUrl : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize: Qt.size(card.width * card.decodeScale, card.height * card.decodeScale)
        }
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        topPadding: card.rankStyle ? 14 : 90 * card.height / 288

        Row {
            visible: card.rankStyle
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            bottomPadding: 16
            Image { source: "qrc:/assets/images/icon_wheat.svg"; width: 21; height: 21; sourceSize: Qt.size(21, 21) }
            Text {
                text: card.item ? card.item.name : ""
                color: Qt.rgba(1, 1, 1, 0.5)
                font.family: Theme.fontFamily
                font.pixelSize: card.overlay ? 12 : 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Image { source: "qrc:/assets/images/icon_wheat.svg"; width: 21; height: 21; sourceSize: Qt.size(21, 21); mirror: true }
        }

        // Posters of the first three entries; a missing one leaves its slot empty.
        Row {
            id: posters
            spacing: 10
            width: parent.width
            Repeater {
                model: 3
                delegate: Item {
                    width: (posters.width - 20) / 3
                    height: width * 4 / 3
                    Image {
                        anchors.fill: parent
                        readonly property var entry: index < card.ranks.length ? card.ranks[index] : null
                        source: entry ? entry.vodPic : ""
                        visible: source != ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize: Qt.size(width * card.decodeScale, height * card.decodeScale)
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
                    model: Math.min(card.ranks.length, card.titleRows)
                    delegate: Row {
                        spacing: 6
                        width: titles.width
                        Item {
                            width: card.placeWidth
                            height: name.height
                            Text {
                                anchors.fill: parent
                                text: index + 1
                                font.family: Theme.fontFamily
                                font.pixelSize: card.titleSize
                                font.bold: true
                                color: "white"
                                visible: card.rankStyle
                            }
                            DiscoverPlaceNumber {
                                visible: !card.rankStyle
                                place: index + 1
                                pixelSize: card.titleSize
                                textBaseline: name.baselineOffset
                            }
                        }
                        Text {
                            id: name
                            width: titles.width - card.placeWidth - 6
                            text: card.ranks[index].vodName
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: card.titleSize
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
            if (!card.hoverState || !card.item) return
            if (hovered) card.hoverState.enter(card.cardIndex, card.item.cateId, card.item.name)
            else card.hoverState.leave(card.cardIndex, card.item.cateId, card.item.name)
        }
    }
    TapHandler { enabled: !card.overlay; onTapped: card.clicked() }
}
