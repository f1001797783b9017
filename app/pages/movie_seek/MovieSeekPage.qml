import QtQuick
import QtQuick.Controls
import Velmoro

// "求片": ask for a title the catalogue lacks, with an optional video type.
IScaffold {
    id: page
    objectName: "movieSeekPage"
    title: Tr.t("求片")
    Component.onCompleted: MovieSeekController.onVisit()

    Column {
        anchors { left: parent.left; top: parent.top; leftMargin: 40; topMargin: 40 }
        spacing: 0

        Text {
            text: Tr.t("请填写影片名称")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 20
        }
        Item { width: 1; height: 30 }
        TextField {
            id: titleField
            objectName: "movieSeekTitle"
            width: 600
            height: 48
            placeholderText: Tr.t("请输入片名")
            placeholderTextColor: Theme.textTertiary
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 16
            text: MovieSeekController.title
            onTextEdited: MovieSeekController.title = text
            background: Rectangle { radius: 8; color: Theme.surfaceRaised }
        }

        Item { width: 1; height: 20; visible: typeSelector.visible }
        Rectangle {
            id: typeSelector
            objectName: "movieSeekType"
            visible: MovieSeekController.types.count > 0
            width: 600
            height: 48
            radius: 8
            color: Theme.surfaceRaised
            Text {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                text: MovieSeekController.selectedIndex >= 0 ? MovieSeekController.selectedName : Tr.t("请选择类型")
                color: MovieSeekController.selectedIndex >= 0 ? Theme.textPrimary : Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            Text {
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                text: "▾"
                rotation: MovieSeekController.typePickerOpen ? 180 : 0
                color: Theme.textSecondary
                font.pixelSize: 18
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: MovieSeekController.onSwitchType() }
        }
        Column {
            objectName: "movieSeekTypeList"
            visible: MovieSeekController.typePickerOpen
            width: 600
            spacing: 2
            topPadding: 2
            Repeater {
                model: MovieSeekController.types
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    objectName: "movieSeekTypeRow" + index
                    width: 600
                    height: 40
                    color: Theme.panel
                    Text {
                        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                        text: row.name
                        color: rowHover.hovered || MovieSeekController.selectedIndex === row.index ? Theme.accent : Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                    }
                    HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: MovieSeekController.onSelectType(row.index) }
                }
            }
        }

        Item { width: 1; height: 50 }
        SubmitButton {
            objectName: "movieSeekSubmit"
            width: 120
            height: 36
            text: Tr.t("提交")
            onClicked: MovieSeekController.submit()
        }
    }
}
