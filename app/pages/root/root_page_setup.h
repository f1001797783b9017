#pragma once

namespace velmoro {

class AccountController;
class CategoryController;
class RootController;
class SideBarController;
class UserStore;
class VideoPlayerController;

// Registers the root page's controllers before the page is built and starts their ready work
// once it is shown.
class RootPageSetup {
public:
    static void beforeBuild();
    static void afterBuild();
    // The root page's part when the session store ends a rejected session (beforeBuild makes
    // it for the controller it creates). Goes with either object.
    static void connectSession(UserStore& users, RootController& root);
    // What the root navigation may do with the video page: its arguments, reset, focus, state.
    static void connectVideoPlayer(RootController& root, VideoPlayerController& player);
    // The channel page loads once built and follows the side bar's selection from then on.
    static void connectCategory(RootController& root, SideBarController& sideBar, CategoryController& category);
    static void connectCategory(SideBarController& sideBar, CategoryController& category);
    // The account page: selected with a tab, refreshing the tabs' pages when chosen again.
    static void connectAccount(RootController& root, AccountController& account);
};

} // namespace velmoro
