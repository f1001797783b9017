import QtQuick
import Velmoro

// One titled module: the title between wheat ears, then the grid of cards.
Column {
    id: module
    property var module
    property int baseIndex: 0
    property bool rankStyle: false
    property int columns: 1
    property real cardWidth: 220
    property DiscoverHoverState hoverState
    signal cardClicked(int cateId)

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
            text: module.module ? module.module.name : ""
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
        columns: module.columns
        rowSpacing: DiscoverGrid.spacing
        columnSpacing: DiscoverGrid.spacing
        Repeater {
            model: module.module ? module.module.items : []
            delegate: DiscoverCard {
                width: module.cardWidth
                height: module.cardWidth / DiscoverGrid.aspect
                item: modelData
                rankStyle: module.rankStyle
                cardIndex: module.baseIndex + index
                hoverState: module.hoverState
                onClicked: module.cardClicked(modelData.cateId)
            }
        }
    }
}
