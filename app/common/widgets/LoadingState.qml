import QtQuick
import QtQuick.Controls
import Velmoro

// A centred spinner for a list that is loading.
Item {
    BusyIndicator { anchors.centerIn: parent; running: parent.visible }
}
