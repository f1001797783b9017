import QtQuick
import Velmoro

// The language dialog: a choice between simplified and traditional Chinese, applied on "确认"
// at once, without a restart.
Item {
    id: dialog
    objectName: "languagePage"
    Component.onCompleted: LanguageController.open()

    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }

    Rectangle {
        width: 540; height: 420
        anchors.centerIn: parent
        radius: 16
        color: Theme.panel
        border.color: Theme.divider

        Text {
            id: header
            anchors { top: parent.top; topMargin: 30; horizontalCenter: parent.horizontalCenter }
            text: Tr.t("简繁转换")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.bold: true
        }
        Image {
            objectName: "languageClose"
            anchors { top: parent.top; right: parent.right; margins: 18 }
            width: 24; height: 24
            sourceSize: Qt.size(24, 24)
            source: "qrc:/assets/icons/close.svg"
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: LanguageController.close() }
        }

        Column {
            anchors { top: header.bottom; topMargin: 40; left: parent.left; right: parent.right; leftMargin: 60; rightMargin: 60 }
            spacing: 16
            Repeater {
                model: ["简体中文", "繁体中文"]
                delegate: Rectangle {
                    id: option
                    required property string modelData
                    required property int index
                    readonly property bool selected: LanguageController.language === index
                    objectName: "languageOption" + index
                    width: parent ? parent.width : 0
                    height: 56
                    radius: 10
                    color: Theme.surfaceRaised
                    border.color: selected ? Theme.accent : "transparent"
                    Text {
                        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                        text: Tr.t(option.modelData)
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                    }
                    Image {
                        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                        width: 22; height: 22
                        sourceSize: Qt.size(22, 22)
                        source: option.selected ? "qrc:/assets/icons/radio_on.svg" : "qrc:/assets/icons/radio_off.svg"
                    }
                    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: LanguageController.select(option.index) }
                }
            }
        }

        Rectangle {
            objectName: "languageConfirm"
            anchors { bottom: parent.bottom; bottomMargin: 40; horizontalCenter: parent.horizontalCenter }
            width: 420; height: 48
            radius: 24
            color: Theme.accent
            Text {
                anchors.centerIn: parent
                text: Tr.t("确认")
                color: Theme.textOnAccent
                font.family: Theme.fontFamily
                font.pixelSize: 17
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: LanguageController.confirm() }
        }
    }
}
