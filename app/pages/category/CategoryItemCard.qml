import QtQuick
import Velmoro

// A video on a shelf: poster with recency badge and brief, title, tags.
Item {
    id: card
    property string title
    property string poster
    property string brief
    property string tags
    property string badge // a text key, or ""
    signal clicked()
    width: 166
    height: 305

    Rectangle {
        id: posterBox
        width: 166; height: 240
        radius: 6
        color: Theme.cardTint
        clip: true
        Image {
            anchors.fill: parent
            source: card.poster
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 166
            sourceSize.height: 240
        }
        Rectangle {
            visible: card.badge !== ""
            anchors.top: parent.top
            anchors.right: parent.right
            width: badgeText.implicitWidth + 12; height: 22
            radius: 4
            color: Theme.badgeNew
            Text { id: badgeText; anchors.centerIn: parent; text: Tr.t(card.badge); color: Theme.textPrimary; font.family: Theme.fontFamily; font.pixelSize: 12 }
        }
        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            text: card.brief
            color: Theme.score
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }

    Column {
        anchors.top: posterBox.bottom
        anchors.topMargin: 10
        width: parent.width
        spacing: 4
        Text {
            width: parent.width
            text: card.title
            color: hover.hovered ? Theme.primary : Theme.textBody
            font.family: Theme.fontFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: card.tags
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: card.clicked() }
}
