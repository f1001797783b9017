#pragma once

#include "pages/root/root_page_index.h"

namespace velmoro {

class AccountController;
class CategoryController;
class GameGuideController;
class OneGameController;
class RootController;
class ShortPlayerController;
class ShortVodOverviewController;
class SideBarController;
class UserStore;
class VideoPlayerController;

class MediaSession;

// Registers the root page's controllers before the page is built and starts their ready work
// once it is shown.
class RootPageSetup {
public:
    static void beforeBuild();
    static void afterBuild();
    // The root page's part when the session store ends a rejected session (beforeBuild makes
    // it for the controller it creates). Goes with either object.
    static void connectSession(UserStore& users, RootController& root);
    // What the root navigation may do with the video page: its arguments, reset, focus, state;
    // and the page's ads.
    static void connectVideoPlayer(RootController& root, VideoPlayerController& player);
    // The desktop's media keys and widgets control a player while its page or its
    // picture-in-picture window shows it.
    static void connectMediaSession(RootController& root, VideoPlayerController& player, MediaSession& session,
                                    RootPageIndex page, PipSource pip);
    // What the root navigation may do with the short-drama player page, as with the video
    // page, its ads included.
    static void connectShortPlayer(RootController& root, ShortPlayerController& player);
    // The short-video overview: a channel to show, its reset when left, its focus.
    static void connectShortVodOverview(RootController& root, ShortVodOverviewController& overview);
    // The channel page loads once built and follows the side bar's selection from then on.
    static void connectCategory(RootController& root, SideBarController& sideBar, CategoryController& category);
    static void connectCategory(SideBarController& sideBar, CategoryController& category);
    // Where a click on an ad leads.
    static void connectAds(RootController& root);
    // The account page: selected with a tab, refreshing the tabs' pages when chosen again.
    static void connectAccount(RootController& root, AccountController& account);
    // The one-game page takes the chosen web code, the game guide page its channel.
    static void connectGames(RootController& root, OneGameController& oneGame, GameGuideController& guide);
};

} // namespace velmoro
