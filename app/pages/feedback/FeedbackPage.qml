import QtQuick
import Velmoro

// The feedback dialog: a new feedback or the earlier ones with their replies. A click outside
// does not close it.
Item {
    id: dialog
    objectName: "feedbackPage"
    // The pages are made after the opening's fresh start: made before it, they would be the
    // last opening's and go with it.
    property bool opened: false
    Component.onCompleted: {
        FeedbackController.open()
        opened = true
    }

    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    Rectangle {
        id: box
        width: 540; height: 800
        anchors.centerIn: parent
        radius: 16
        color: Theme.panel
        border.color: Theme.divider
        clip: true

        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 64
            Text {
                anchors.centerIn: parent
                text: Tr.t("意见反馈")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
            Image {
                objectName: "feedbackClose"
                anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                width: 24; height: 24
                sourceSize: Qt.size(24, 24)
                source: "qrc:/assets/icons/close.svg"
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: FeedbackController.close() }
            }
        }

        PillTab {
            id: tabs
            objectName: "feedbackTabs"
            anchors { top: header.bottom; left: parent.left; leftMargin: 24 }
            tabs: FeedbackController.tabKeys.map(k => Tr.t(k))
            currentIndex: FeedbackController.currentTab
            onTabTapped: index => FeedbackController.onSelectTab(index)
        }

        Loader {
            active: dialog.opened
            anchors { top: tabs.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom }
            sourceComponent: FeedbackController.currentTab === 0 ? newPage : myPage
        }
    }

    Component { id: newPage; NewFeedbackView { controller: FeedbackController.ensureNewFeedback() } }
    Component { id: myPage; MyFeedbackView { controller: FeedbackController.ensureMyFeedback() } }
}
