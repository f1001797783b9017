import QtQuick
import QtQuick.Controls
import Velmoro

// Keyword search results beside the hot searches, or a shelf's "more" grid; page buttons below.
Rectangle {
    id: page
    objectName: "searchResultPage"
    color: Theme.background
    clip: true

    Connections {
        target: SearchResultController
        // After the next frame, once the new page is laid out.
        function onScrollToTop() { Qt.callLater(page.scrollToTop) }
    }
    function scrollToTop() {
        resultList.positionViewAtBeginning()
        moreGrid.positionViewAtBeginning()
    }

    Column {
        id: top
        z: 1
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 0

        SearchFilterPanel {
            objectName: "searchFilterPanel"
            width: parent.width
            visible: !SearchResultController.conditionEmpty && !SearchResultController.isMore
        }

        // "更多 > shelf title"
        Rectangle {
            objectName: "searchMoreHeading"
            visible: SearchResultController.isMore
            width: parent.width
            height: 56
            radius: 8
            color: Theme.panel
            Text {
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                text: Tr.t("更多") + " > " + SearchResultController.moreTitle
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18
            }
        }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: pageButtons.top; margins: 20 }

        // Keyword search: the list beside the hot searches.
        Item {
            anchors.fill: parent
            visible: !SearchResultController.isMore

            ListView {
                id: resultList
                objectName: "searchResultList"
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: hotPanel.left; rightMargin: 20 }
                clip: true
                spacing: 40
                boundsBehavior: Flickable.StopAtBounds
                model: SearchResultController.results
                delegate: SearchResultEntry { width: ListView.view.width }
                ScrollBar.vertical: ScrollBar {}
            }
            EmptyWidget {
                objectName: "searchEmpty"
                anchors.fill: resultList
                visible: SearchResultController.results.count === 0
                text: Tr.t("暂无数据")
            }
            SearchHotPanel {
                id: hotPanel
                anchors { right: parent.right; top: parent.top }
                width: 300
            }
        }

        // "More" list: a grid of cards.
        GridView {
            id: moreGrid
            objectName: "searchMoreGrid"
            anchors.fill: parent
            visible: SearchResultController.isMore
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property bool landscape: SearchResultController.isPremium
            readonly property int cardWidth: landscape ? 296 : 166
            readonly property int columns: Math.max(1, Math.floor((width - 40) / cardWidth))
            cellWidth: cardWidth + 10
            cellHeight: landscape ? 250 : 305
            model: SearchResultController.results
            delegate: SearchMoreCard { landscape: SearchResultController.isPremium }
            ScrollBar.vertical: ScrollBar {}
        }
        EmptyWidget {
            objectName: "searchMoreEmpty"
            anchors.fill: parent
            visible: SearchResultController.isMore && SearchResultController.results.count === 0
            text: Tr.t("暂无数据")
        }
    }

    SearchPageButtons {
        id: pageButtons
        z: 1
        objectName: "searchPageButtons"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 20 }
    }
}
