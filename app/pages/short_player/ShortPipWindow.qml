import QtQuick
import Velmoro

// The floating window of the short-drama page: its episode keeps playing while the viewer
// browses other sections.
VideoPipWindow {
    objectName: "shortPipLayer"
    controller: ShortPlayerController
}
