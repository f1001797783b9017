import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmoro

// The long-video page: player with its controls, actions, information, episodes, comments and,
// on the right, the recommendations. One page for every video; the controller holds the state.
PlayerControllerScope {
    id: page
    objectName: "videoPlayerPage"
    controller: vc
    // The short-drama page is this page with its own controller and section.
    property VideoPlayerController vc: VideoPlayerController
    property int section: RootPageIndex.VideoPlayer
    readonly property int sideWidth: VideoPlayerController.sideColumnWidth(width)

    // The common screen frame; the fullscreen views below leave it for the window.
    IScaffold {
        objectName: "videoPlayerFrame"
        anchors.fill: parent

        BusyIndicator {
            anchors.centerIn: parent
            running: page.vc.loading
            visible: running
        }

        Flickable {
            id: scroller
            objectName: "videoPlayerScroll"
            anchors.fill: parent
            visible: !page.vc.loading
            contentHeight: content.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            NumberAnimation { id: toTop; target: scroller; property: "contentY"; to: 0; duration: 300; easing.type: Easing.InOutQuad }
            Connections { target: page.vc; function onScrollToTopRequested() { toTop.restart() } }

            RowLayout {
                id: content
                x: 20; y: 20
                width: scroller.width - 40
                spacing: 13

                ColumnLayout {
                    id: mainColumn
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 0

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        PlayerVideoView {
                            objectName: "pagePlayerView"
                            anchors.fill: parent
                            controller: page.vc
                            visible: !FullscreenService.isVideoFullscreen
                        }
                        CustomAdControls {
                            anchors.fill: parent
                            ads: page.vc.ads
                            controller: page.vc
                            visible: page.vc.ads.isAdPlaying && !page.vc.ads.adFullscreenActive
                        }
                    }
                    ActionRow { Layout.fillWidth: true }
                    ADInfoWidget { Layout.fillWidth: true; Layout.preferredHeight: implicitHeight }
                    Item { Layout.preferredHeight: 20; Layout.fillWidth: true }
                    VideoInfoBlock { Layout.fillWidth: true; controller: page.vc }
                    VideoEpisodeGrid { Layout.fillWidth: true; controller: page.vc; viewport: scroller }
                    VideoCommentBlock { Layout.fillWidth: true; controller: page.vc }
                }
                ColumnLayout {
                    Layout.preferredWidth: page.sideWidth
                    Layout.maximumWidth: page.sideWidth
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    ADSizeBarWidget { Layout.fillWidth: true }
                    VideoRecommendList { Layout.fillWidth: true; controller: page.vc }
                }
            }
        }
        CustomSideScrollbar {
            objectName: "videoPlayerScrollbar"
            flickable: scroller
            visible: scroller.visible
            trackWidth: 15
            thumbRadius: 0
        }
    }

    // The fullscreen view: a second view of the same player over the whole window.
    Loader {
        active: FullscreenService.isVideoFullscreen && RootController.pageIndex === page.section
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        z: 1000
        sourceComponent: PlayerVideoView { controller: page.vc; fullscreen: true }
    }
    // The ad over the fullscreen video.
    Loader {
        active: page.vc.ads.isAdPlaying && page.vc.ads.adFullscreenActive
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        z: 1001
        sourceComponent: FullscreenAdPage { ads: page.vc.ads; controller: page.vc }
    }

    component ActionRow: RowLayout {
        implicitHeight: 44
        spacing: 0
        Item { Layout.preferredWidth: 14 }
        Image {
            objectName: "collectIcon"
            readonly property bool collected: page.vc.collected
            Layout.preferredWidth: 20; Layout.preferredHeight: 20
            source: collected ? "qrc:/assets/icons/collected.svg" : "qrc:/assets/icons/collect.svg"
            sourceSize: Qt.size(20, 20)
        }
        Item { Layout.preferredWidth: 6 }
        ActionLabel { objectName: "collectButton"; text: Tr.t("收藏"); onTapped: page.vc.onCollect() }
        Item { Layout.preferredWidth: 24 }
        ActionLabel { text: Tr.t("反馈"); onTapped: page.vc.onFeedback() }
        Item { Layout.fillWidth: true }
        Uploader { uploader: page.vc.videoInfo.hasUploader ? page.vc.videoInfo.uploader : null; pending: page.vc.loading }
        Item { Layout.preferredWidth: 24 }
    }
    // The uploader's round avatar, name and level; shimmering placeholders while there is none.
    component Uploader: RowLayout {
        id: uploaderRow
        property var uploader
        property bool pending: false
        spacing: 8
        Item {
            Layout.preferredWidth: 32; Layout.preferredHeight: 32
            ShimmerBlock {
                anchors.fill: parent; radius: 16
                visible: !uploaderRow.uploader || avatar.status !== Image.Ready
                active: uploaderRow.pending || avatar.status === Image.Loading
            }
            Image {
                id: avatar
                anchors.fill: parent
                source: uploaderRow.uploader ? uploaderRow.uploader.pic : ""
                sourceSize: Qt.size(64, 64)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
            RoundCorners { anchors.fill: avatar; radius: 16; backdrop: Theme.background; visible: avatar.visible }
        }
        ColumnLayout {
            spacing: 4
            visible: !!uploaderRow.uploader
            Text { text: uploaderRow.uploader ? uploaderRow.uploader.name : ""; color: Theme.textPrimary; font.pixelSize: 13 }
            Rectangle {
                visible: !!uploaderRow.uploader && uploaderRow.uploader.badge.length > 0
                implicitWidth: badge.implicitWidth + 8; implicitHeight: badge.implicitHeight + 2
                radius: 3; color: Theme.levelBadge
                Text { id: badge; anchors.centerIn: parent; text: uploaderRow.uploader ? uploaderRow.uploader.badge : ""; color: Theme.textOnAccent; font.pixelSize: 11 }
            }
        }
        ColumnLayout {
            spacing: 6
            visible: !uploaderRow.uploader
            ShimmerBlock { Layout.preferredWidth: 72; Layout.preferredHeight: 10; radius: 3; active: uploaderRow.pending }
            ShimmerBlock { Layout.preferredWidth: 40; Layout.preferredHeight: 10; radius: 3; active: uploaderRow.pending }
        }
    }
    component ActionLabel: Text {
        signal tapped()
        color: Theme.textMuted
        font.pixelSize: 16
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: parent.tapped() }
    }
}
