import QtQuick
import Velmoro

// The ad over the whole window while the video is in fullscreen.
CustomAdControls {
    objectName: "fullscreenAdPage"
}
