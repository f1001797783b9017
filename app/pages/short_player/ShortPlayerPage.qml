import QtQuick
import Velmoro

// The full short drama, episode by episode: the long-video page on a controller of its own.
VideoPlayerPage {
    objectName: "shortPlayerPage"
    vc: ShortPlayerController
    section: RootPageIndex.ShortPlayer
}
