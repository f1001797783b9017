import QtQuick
import Velmoro

// The user's picture in a rounded box; a shimmering placeholder while it loads and the person
// outline when there is none or it fails.
Item {
    id: avatar
    property string source
    property real radius: 12
    property bool loading: false
    // What the avatar sits on: its corners are painted over in this colour.
    property color backdrop: Theme.chrome
    readonly property bool shimmering: loading || picture.status === Image.Loading
    readonly property bool outlined: !shimmering && (source.length === 0 || picture.status === Image.Error)

    SteadyImage {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        url: avatar.source
        fillMode: Image.PreserveAspectCrop
        visible: !avatar.shimmering && status === Image.Ready
    }
    RoundCorners { anchors.fill: picture; radius: avatar.radius; backdrop: avatar.backdrop; visible: picture.visible }
    Rectangle {
        objectName: "avatarPlaceholder"
        anchors.fill: parent
        radius: avatar.radius
        color: Theme.surfaceRaised
        visible: avatar.shimmering
        SequentialAnimation on opacity {
            // Only while shown: the profile panel keeps its avatar while hidden.
            running: avatar.shimmering && avatar.visible
            loops: Animation.Infinite
            NumberAnimation { to: 0.45; duration: 650; easing.type: Easing.InOutSine }
            NumberAnimation { to: 1; duration: 650; easing.type: Easing.InOutSine }
        }
    }
    Rectangle {
        objectName: "avatarOutline"
        anchors.fill: parent
        radius: avatar.radius
        color: Theme.surfaceRaised
        visible: avatar.outlined
        Image {
            anchors.centerIn: parent
            width: parent.width * 0.62
            height: width
            sourceSize.width: width; sourceSize.height: height
            source: "qrc:/assets/icons/person.svg"
        }
    }
}
