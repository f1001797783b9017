import QtQuick
import QtQuick.Layouts
import Velmoro

// The root page: tool bar over side bar and the section stack; the floating player on top.
Rectangle {
    id: page
    objectName: "rootPage"
    color: Theme.background

    // RootPageIndex order. Screens that do not exist yet show a placeholder.
    readonly property var sectionTypes: ["DiscoverPage", "CategoryPage", "VideoPlayerPage", "ShortPlayerPage",
        "ShortVodOverviewPage", "OneGamePage", "GameGuidePage", "AccountPage", "InvitePage",
        "SearchResultPage", "AboutPage", "RankPage"]
    readonly property var sectionTitles: ["发现", "频道", "播放", "短剧播放", "短剧", "游戏", "游戏指南",
        "我的", "邀请好友", "搜索", "关于我们", "排行榜"]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            z: 0

            SideBarPage {
                z: 1 // the flyout opens over the content
                Layout.fillHeight: true
                Layout.preferredWidth: SideBarController.width
                Layout.topMargin: Theme.toolBarHeight
            }

            Item {
                id: content
                objectName: "rootContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Theme.toolBarHeight
                clip: true

                Repeater {
                    model: page.sectionTypes.length
                    delegate: Loader {
                        id: section
                        required property int index
                        readonly property bool current: RootController.pageIndex === index
                        property bool built: false
                        objectName: "section" + index
                        anchors.fill: parent
                        visible: current
                        // Built on first show, then kept so that a section keeps its state.
                        active: built || current
                        onCurrentChanged: if (current) built = true
                        // A section's first arguments wait for its page (built synchronously
                        // or not).
                        onLoaded: RootController.sectionLoaded(index)
                        Component.onCompleted: {
                            built = current
                            const url = AppNavigator.urlForType(page.sectionTypes[index])
                            if (url.length > 0)
                                setSource(url)
                            else
                                setSource("SectionPlaceholder.qml", { title: Tr.t(page.sectionTitles[index]) })
                        }
                    }
                }
            }
        }
    }

    // Above the side bar and content, so that its panels can overlap them.
    ToolBarPage {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.toolBarHeight
    }

    Loader {
        id: pip
        objectName: "pipLayer"
        anchors.fill: parent
        active: RootController.pipMode
        source: RootController.pipSource === PipSource.ShortPlayer
                ? AppNavigator.urlForType("ShortPipWindow") : AppNavigator.urlForType("VideoPipWindow")
    }
}
