import QtQuick
import Velmoro

// "首页", "上一页", the page numbers (-1 an ellipsis), "下一页", "尾页".
Row {
    id: buttons
    spacing: 20
    height: 36

    component PageText: Item {
        id: pt
        property string label
        property bool active: true
        signal clicked()
        width: t.implicitWidth
        height: 36
        opacity: active ? 1 : 0.35
        Text {
            id: t
            anchors.verticalCenter: parent.verticalCenter
            text: pt.label
            color: pt.active && ph.hovered ? Theme.accent : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        HoverHandler { id: ph; enabled: pt.active; cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; enabled: pt.active; cursorShape: Qt.PointingHandCursor; onClicked: pt.clicked() }
    }

    PageText {
        objectName: "pageFirst"
        label: Tr.t("首页")
        active: SearchResultController.currentPage !== 1
        onClicked: SearchResultController.goToFirstPage()
    }
    PageText {
        objectName: "pagePrevious"
        label: Tr.t("上一页")
        active: SearchResultController.currentPage >= 2
        onClicked: SearchResultController.goToPreviousPage()
    }
    Repeater {
        model: SearchResultController.displayPages
        delegate: Rectangle {
            id: number
            required property int modelData
            readonly property bool current: modelData === SearchResultController.currentPage
            objectName: "page_" + (modelData < 0 ? "ellipsis" : modelData)
            width: Math.max(36, numberText.implicitWidth + 16)
            height: 36
            radius: 6
            // A plain fill: the software renderer draws no horizontal gradient.
            color: current ? Theme.chipSelected : "transparent"
            Text {
                id: numberText
                anchors.centerIn: parent
                text: number.modelData < 0 ? "..." : number.modelData
                color: number.current ? Theme.textPrimary : (nh.hovered && number.modelData > 0 ? Theme.accent : Theme.textSecondary)
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: number.current
            }
            HoverHandler { id: nh; cursorShape: number.modelData > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
            MouseArea { anchors.fill: parent; enabled: number.modelData > 0; onClicked: SearchResultController.goToPage(number.modelData) }
        }
    }
    PageText {
        objectName: "pageNext"
        label: Tr.t("下一页")
        active: SearchResultController.currentPage < SearchResultController.totalPages
        onClicked: SearchResultController.goToNextPage()
    }
    PageText {
        objectName: "pageLast"
        label: Tr.t("尾页")
        active: SearchResultController.currentPage !== SearchResultController.totalPages
        onClicked: SearchResultController.goToLastPage()
    }
}
