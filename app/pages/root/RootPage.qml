import QtQuick
import Velmoro

// The root page: tool bar, side bar and the section stack.
Rectangle {
    objectName: "rootPage"
    color: Theme.background
}
