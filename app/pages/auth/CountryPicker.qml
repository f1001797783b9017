import QtQuick
import QtQuick.Controls
import Velmoro

// The country picker: search, the favourites first, then every country with its calling code.
Rectangle {
    id: picker
    objectName: "countryPicker"
    property LoginController lc
    width: 300; height: 400
    radius: 10
    color: Theme.surface
    border.color: Theme.divider

    MouseArea { anchors.fill: parent }

    Text {
        id: title
        anchors { top: parent.top; topMargin: 14; horizontalCenter: parent.horizontalCenter }
        text: Tr.t("选择地区")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }
    Image {
        anchors { top: parent.top; right: parent.right; margins: 12 }
        width: 20; height: 20
        sourceSize: Qt.size(20, 20)
        source: "qrc:/assets/icons/close.svg"
        MouseArea { anchors.fill: parent; onClicked: picker.visible = false }
    }
    TextField {
        id: search
        objectName: "countrySearch"
        anchors { top: title.bottom; topMargin: 12; left: parent.left; right: parent.right; margins: 12 }
        placeholderText: Tr.t("搜索")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        onTextEdited: if (picker.lc) picker.lc.countrySearch = text
    }
    ListView {
        objectName: "countryList"
        signal chosen(string region)
        onChosen: region => {
            if (picker.lc) picker.lc.selectCountry(region)
            picker.visible = false
        }
        anchors { top: search.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 4 }
        clip: true
        model: picker.lc ? picker.lc.countries : null
        delegate: Rectangle {
            id: row
            required property string region
            required property string name
            required property string callingCode
            width: ListView.view.width
            height: 40
            color: hover.hovered ? Theme.surfaceRaised : "transparent"
            Text {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                text: row.name
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Text {
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                text: row.callingCode
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            HoverHandler { id: hover }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: row.ListView.view.chosen(row.region) }
        }
    }
}
