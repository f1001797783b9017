import QtQuick
import Velmoro

// One titled module: the title between wheat ears, then the grid of cards. A delegate of the
// controller's modules.
Column {
    id: module
    required property string name
    required property GadgetListModel cards

    spacing: 30
    bottomPadding: 40

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Image {
            source: "qrc:/assets/images/icon_wheat_ear.svg"
            height: 37; width: 20
            sourceSize.height: 37
            fillMode: Image.PreserveAspectFit
            mirror: true
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: module.name
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 26
            anchors.verticalCenter: parent.verticalCenter
        }
        Image {
            source: "qrc:/assets/images/icon_wheat_ear.svg"
            height: 37; width: 20
            sourceSize.height: 37
            fillMode: Image.PreserveAspectFit
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Grid {
        width: module.width
        columns: DiscoverGrid.columns(module.width)
        rowSpacing: DiscoverGrid.spacing
        columnSpacing: DiscoverGrid.spacing
        Repeater {
            model: module.cards
            // Cards are built between frames, a few at a time: a whole board built at once held the
            // window still for a moment when the answer came.
            delegate: Item {
                id: slot
                required property int cateId
                required property string name
                required property string backgroundUrl
                required property var posters
                required property var titles
                required property int cardIndex
                required property bool rankStyle
                width: DiscoverGrid.cardWidth(parent ? parent.width : 0)
                height: width / DiscoverGrid.aspect
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Theme.surface
                    visible: card.status !== Loader.Ready
                }
                Loader {
                    id: card
                    anchors.fill: parent
                    asynchronous: true
                    sourceComponent: Component {
                        DiscoverCard {
                            cateId: slot.cateId
                            name: slot.name
                            backgroundUrl: slot.backgroundUrl
                            posters: slot.posters
                            titles: slot.titles
                            rankStyle: slot.rankStyle
                            cardIndex: slot.cardIndex
                        }
                    }
                }
            }
        }
    }
}
