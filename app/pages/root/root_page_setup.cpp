/*
 * Creates the root page's controllers and joins them through hooks, signals and effect callbacks.
 * beforeBuild registers the root controller first, then the side bar and tool bar, then the
 * sections, because later connections need the earlier objects. Most sections give the root
 * controller a set of SectionHooks, through which its navigation reaches them; these hooks hold
 * QPointers and do nothing once their controller is gone. Registration sits behind isRegistered
 * checks, so a repeated beforeBuild keeps the controllers and connections it finds. afterBuild
 * then starts the asynchronous ready work on the registered objects.
 */
#include "pages/root/root_page_setup.h"

#include "common/services/ad_config_service.h"
#include "common/services/config_service.h"
#include "common/services/crash_reporter_service.h"
#include "common/services/history_service.h"
#include "common/stores/invite_store.h"
#include "common/stores/user_store.h"
#include "common/widgets/global_loading.h"
#include "crash_guard.h"
#include "pages/about/about_controller.h"
#include "pages/account/account_controller.h"
#include "pages/auth/auth_controller.h"
#include "pages/category/category_controller.h"
#include "pages/history/history_controller.h"
#include "pages/invite/invite_controller.h"
#include "pages/message/message_controller.h"
#include "pages/movie_seek/movie_seek_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/game_guide/game_guide_controller.h"
#include "pages/one_game/one_game_controller.h"
#include "pages/player_core/ad_player_core.h"
#include "pages/rank/rank_controller.h"
#include "pages/root/root_ads_helper.h"
#include "pages/root/root_controller.h"
#include "pages/search_result/search_result_controller.h"
#include "pages/short_player/short_player_controller.h"
#include "pages/short_vod_overview/short_vod_overview_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "engine/player.h"
#include "platform/media_session.h"

#include <QPointer>

namespace velmoro {
namespace {
// The helper goes with the root controller; the step's frame keeps its own pointer to it.
QCoro::Task<> showActivityAds(QPointer<RootAdsHelper> helper) {
    // The pointer is empty when the root controller went before this step ran; the task then ends
    // without showing anything.
    if (helper) co_await helper->scheduleShowActivityAdsOnEnter();
}
} // namespace

// Passing root as the context object makes Qt drop both connections when either the store or the
// root controller is destroyed, so the second handler can keep a plain reference to root.
void RootPageSetup::connectSession(UserStore& users, RootController& root) {
    // The screen steps of a phone user's rejected session: the loading overlay goes before the
    // sign-out; then the account pages leave the history, and the first channel (or else the
    // category page) shows.
    QObject::connect(&users, &UserStore::expiredSessionEnding, &root, [] { GlobalLoading::dismiss(); });
    QObject::connect(&users, &UserStore::expiredSessionEnded, &root, [&root] {
        // This only removes entries and leaves the shown section in place; the selection that
        // follows is what moves the user to another page.
        root.clearAccountHistory();
        // The side bar is looked up when the signal fires, because beforeBuild makes this
        // connection before it registers the side bar. A missing side bar and one that could
        // select no channel both lead to the category page.
        SideBarController* sideBar = Registry::find<SideBarController>();
        if (!sideBar || !sideBar->selectFirstChannel()) root.selectCategory();
    });
}

namespace {
// What the root page asks of a player section, the long video's and the short drama's alike.
RootController::SectionHooks playerSectionHooks(VideoPlayerController& player) {
    // The root controller stores these hooks and may outlive the player, so each one goes through
    // this QPointer and checks it when called.
    QPointer<VideoPlayerController> self(&player);
    RootController::SectionHooks hooks;
    hooks.init = [self](const QVariant& args) {
        // The hook returns void while init is a coroutine, so the task is spawned and navigation
        // goes on without waiting for it. The arguments are captured by value because the
        // reference may end while the task is still suspended.
        CrashGuard::spawn([self, args]() -> QCoro::Task<> {
            if (self) co_await self->init(args);
        });
    };
    hooks.reset = [self] {
        CrashGuard::spawn([self]() -> QCoro::Task<> {
            if (self) co_await self->reset();
        });
    };
    hooks.requestFocus = [self] { if (self) self->requestVideoControlsFocus(); };
    hooks.releaseFocus = [self] { if (self) self->releaseFocus(); };
    // A destroyed player counts as not playing, and likewise as showing no ad, because the test of
    // self stops the expression before the call.
    hooks.isPlaying = [self] { return self && self->player()->playing(); };
    hooks.isPlayingAd = [self] { return self && self->isAdPlaying(); };
    return hooks;
}
} // namespace

namespace {
// The in-player ads of a player section, the long video's and the short drama's alike: pop-up
// pictures on entering the page (again when the session changes) while it shows, and the
// pre-roll, resume and timed ads over its video.
void attachPlayerAds(RootController& root, VideoPlayerController& player, RootPageIndex page,
                     RootController::SectionHooks& hooks) {
    // The ads object is owned here only until setAdHooks takes it. Moving the unique_ptr does not
    // move the object itself, so the connections and the QPointer made before the hand-over stay
    // valid.
    auto ads = std::make_unique<AdPlayerCoreMixin>();
    AdPlayerCoreMixin::Environment env;
    // Only the page index counts here. A video that goes on in the picture-in-picture window while
    // Discover shows gives false, so the floating window does not count as the page being shown.
    env.pageShown = [rootPtr = QPointer(&root), page] { return rootPtr && rootPtr->pageIndex() == page; };
    ads->setEnvironment(std::move(env));
    QPointer<AdPlayerCoreMixin> adsPtr(ads.get());
    // Without a registered user store the ads are still attached to the player; just the reactions
    // to session changes are left out. The ads object is the context of both connections, so they
    // end with it.
    if (UserStore* users = Registry::find<UserStore>()) {
        QObject::connect(users, &UserStore::tokenChanged, ads.get(), [adsPtr](const QString& token) {
            if (adsPtr) adsPtr->onTokenChanged(token);
        });
        QObject::connect(users, &UserStore::profileLoaded, ads.get(), [adsPtr](const QString& token) {
            if (adsPtr) adsPtr->onProfileLoaded(token);
        });
    }
    player.setAdHooks(std::move(ads));
    // The local unique_ptr is empty after the move above, so the hook must use the QPointer taken
    // earlier.
    hooks.scheduleAdsOnEnter = [adsPtr] { if (adsPtr) adsPtr->scheduleShowPlayAdsOnEnter(); };
}
} // namespace

void RootPageSetup::connectVideoPlayer(RootController& root, VideoPlayerController& player) {
    RootController::SectionHooks hooks = playerSectionHooks(player);
    // The ads add their scheduleAdsOnEnter hook to the same struct, so this has to come before the
    // struct is moved into the root controller.
    attachPlayerAds(root, player, RootPageIndex::VideoPlayer, hooks);
    root.setSectionHooks(RootPageIndex::VideoPlayer, std::move(hooks));
}

void RootPageSetup::connectMediaSession(RootController& root, VideoPlayerController& player, MediaSession& session,
                                        RootPageIndex page, PipSource pip) {
    // Both players are connected to the same media session, and the controller's address tells
    // their claims apart. It serves as an identity and is not dereferenced here.
    const void* owner = &player;
    QPointer<VideoPlayerController> self(&player);
    // Describes the current video from the controller's present state, or returns an empty
    // description when no video is set. The track id joins the video id and the play URL id, so
    // video 7 with play URL 42 gives "7/42" and another episode of that video gets a different
    // track. The title is the video name, followed by a space and the episode name if there is
    // one.
    auto nowPlaying = [self]() {
        NowPlaying now;
        if (!self || self->vodId().isEmpty()) return now;
        const int index = self->currentIndex();
        const QString episode = index >= 0 ? self->episodes()->nameAt(index) : QString();
        const std::optional<VideoInfo>& info = self->videoInfo();
        const QString name = info && info->vodInfo ? info->vodInfo->vodName.value_or(QString()) : QString();
        now.trackId = self->vodId() + u'/' + QString::number(self->currentPlayUrlIdValue());
        now.title = episode.isEmpty() ? name : name + u' ' + episode;
        now.artUrl = info && info->vodInfo ? info->vodInfo->pic.value_or(QString()) : QString();
        // The length is read through existingPlayer, so asking for it does not create an engine.
        // It stays 0 until there is one, and the durationChanged connection below then brings the
        // real value.
        now.lengthMs = self->existingPlayer() ? self->existingPlayer()->duration() : 0;
        return now;
    };
    // Works everything out again from the current state, so the signals below can all call it, in
    // whatever order they arrive.
    auto follow = [&root, &session, self, owner, nowPlaying, page, pip] {
        // The picture-in-picture source must match too, not just the mode. With Discover showing
        // and a ShortPlayer window floating, the short player's follow sees itself as shown while
        // the video player's does not and clears its source.
        const bool shown = root.pageIndex() == page || (root.pipMode() && root.pipSource() == pip);
        if (!self || !shown) {
            session.clearSource(owner);
            return;
        }
        // The source and its callbacks are set again only when the session holds a different
        // player. Later signals for the same player just refresh the now-playing data.
        if (session.player() != self->player()) {
            // The callbacks check self on each call because the session can hold them after the
            // player is gone. Index 0 is the first episode and a negative index means none is
            // selected, so neither offers a previous one; a next one needs a video and an episode
            // that is not the last.
            session.setSource(owner, self->player(),
                              {.next = [self] { if (self) self->playNext(); },
                               .previous = [self] { if (self) self->playPrevious(); },
                               .canNext = [self] { return self && !self->vodId().isEmpty() && !self->isLastEpisode(); },
                               .canPrevious = [self] { return self && self->currentIndex() > 0; },
                               .adShowing = [self] { return self && self->isAdPlaying(); }});
        }
        session.setNowPlaying(owner, nowPlaying());
    };
    QObject::connect(&root, &RootController::pageIndexChanged, &session, follow);
    QObject::connect(&root, &RootController::pipModeChanged, &session, follow);
    QObject::connect(&root, &RootController::pipSourceChanged, &session, follow);
    QObject::connect(&player, &VideoPlayerController::videoInfoChanged, &session, follow);
    QObject::connect(&player, &VideoPlayerController::currentPlayUrlIdChanged, &session, follow);
    // The engine is made when the page first plays, not here: an engine idle at the board costs.
    auto watchEngine = [&session, follow](Player* engine) {
        QObject::connect(engine, &Player::durationChanged, &session, follow);
    };
    QObject::connect(&player, &PlayerCoreController::playerMade, &session, watchEngine);
    // playerMade reports engines made from now on, so one that already exists has to be connected
    // here or its duration changes would be missed.
    if (Player* engine = player.existingPlayer()) watchEngine(engine);
    // QObject emits destroyed from its base destructor, when the controller part no longer exists.
    // The handler therefore uses just the captured address and leaves the player itself alone.
    QObject::connect(&player, &QObject::destroyed, &session, [&session, owner] { session.clearSource(owner); });
    // Picks up a page or window that was already showing before the signals were connected.
    follow();
}

void RootPageSetup::connectAds(RootController& root) {
    if (AdConfigService* ads = Registry::find<AdConfigService>()) {
        const QPointer<RootController> r(&root);
        // The service gets these callbacks to use later, so they hold the root controller by
        // QPointer. There is no history section among the root pages: a history link opens the
        // account section with the "tab" argument set to "history".
        ads->setNavigation({
            .openVideo = [r](const QVariantMap& args) { if (r) r->selectVideoPlayer(args); },
            .openHistory = [r] { if (r) r->selectAccount(QVariantMap{{QStringLiteral("tab"), QStringLiteral("history")}}); },
            .openInvite = [r] { if (r) r->selectInvite(); },
            .openAbout = [r] { if (r) r->selectAbout(); },
        });
    }
}

void RootPageSetup::connectShortPlayer(RootController& root, ShortPlayerController& player) {
    // The short player is passed as a VideoPlayerController, so both players share the same hooks
    // and ads code and differ in the page index they are registered under.
    RootController::SectionHooks hooks = playerSectionHooks(player);
    attachPlayerAds(root, player, RootPageIndex::ShortPlayer, hooks);
    root.setSectionHooks(RootPageIndex::ShortPlayer, std::move(hooks));
}

void RootPageSetup::connectShortVodOverview(RootController& root, ShortVodOverviewController& overview) {
    QPointer<ShortVodOverviewController> self(&overview);
    RootController::SectionHooks hooks;
    hooks.init = [self](const QVariant& channel) {
        // A value that is not a MicroChannel, such as the empty default of selectShortVodOverview,
        // becomes nullopt instead of a default-made channel, so init can tell "no channel" from a
        // real one. The conversion is done before the spawn, so the task keeps its own copy.
        const std::optional<MicroChannel> micro =
            channel.canConvert<MicroChannel>() ? std::optional<MicroChannel>(channel.value<MicroChannel>()) : std::nullopt;
        CrashGuard::spawn([self, micro]() -> QCoro::Task<> {
            if (self) co_await self->init(micro);
        });
    };
    hooks.reset = [self] { if (self) self->reset(); };
    hooks.requestFocus = [self] { if (self) self->requestFocus(); };
    hooks.releaseFocus = [self] { if (self) self->releaseFocus(); };
    root.setSectionHooks(RootPageIndex::ShortVodOverview, std::move(hooks));
}

// Links the two controllers without needing a root controller; the overload below adds the page
// hook to it.
void RootPageSetup::connectCategory(SideBarController& sideBar, CategoryController& category) {
    QObject::connect(&sideBar, &SideBarController::selectedChannelChanged, &category,
                     &CategoryController::onChannelChanged);
}

void RootPageSetup::connectCategory(RootController& root, SideBarController& sideBar, CategoryController& category) {
    // The selection is followed from here on, before the page exists, so a channel chosen while
    // the page is still unbuilt reaches the controller as well.
    connectCategory(sideBar, category);
    RootController::SectionHooks hooks;
    // No init hook is set because channels arrive through the side bar's signal and not as
    // navigation arguments. The built hook delays onInit until the page is there.
    hooks.built = [self = QPointer(&category)] { if (self) self->onInit(); };
    root.setSectionHooks(RootPageIndex::Category, std::move(hooks));
}

void RootPageSetup::connectAccount(RootController& root, AccountController& account) {
    // The effects look up their targets when they run. This setup does not create the history,
    // movie-seek or message controllers, so they may be registered later or not at all, and an
    // effect without its target does nothing.
    account.effects().refreshHistory = [] {
        if (HistoryController* history = Registry::find<HistoryController>()) history->refresh();
    };
    account.effects().resetMovieSeek = [] {
        if (MovieSeekController* seek = Registry::find<MovieSeekController>()) seek->onReset();
    };
    // Without an invite store the coroutine simply finishes, so a caller awaiting it goes on as
    // after a completed fetch.
    account.effects().fetchInviteInfo = []() -> QCoro::Task<> {
        if (InviteStore* invites = Registry::find<InviteStore>()) co_await invites->fetchInviteInfo();
    };
    account.effects().reloadMessages = [] {
        if (MessageController* messages = Registry::find<MessageController>()) messages->refresh();
    };
    RootController::SectionHooks hooks;
    hooks.init = [self = QPointer(&account)](const QVariant& args) {
        CrashGuard::spawn([self, args]() -> QCoro::Task<> {
            if (self) co_await self->init(args);
        });
    };
    root.setSectionHooks(RootPageIndex::Account, std::move(hooks));
}

void RootPageSetup::connectGames(RootController& root, OneGameController& oneGame, GameGuideController& guide) {
    RootController::SectionHooks oneGameHooks;
    // An argument that is not a WebCode, such as the empty default of selectOneGame, turns into a
    // default WebCode, so init is called in either case.
    oneGameHooks.init = [self = QPointer(&oneGame)](const QVariant& code) {
        if (self) self->init(code.canConvert<WebCode>() ? code.value<WebCode>() : WebCode{});
    };
    root.setSectionHooks(RootPageIndex::OneGame, std::move(oneGameHooks));
    RootController::SectionHooks guideHooks;
    guideHooks.init = [self = QPointer(&guide)](const QVariant& args) {
        // QVariant gives a default-made Channel when the argument holds something else. A field
        // without a value is passed on as an empty string, so the guide's init needs no optional
        // handling.
        const Channel channel = args.value<Channel>();
        if (self) self->init(channel.oneGuidePic.value_or(QString()), channel.extra.value_or(QString()));
    };
    root.setSectionHooks(RootPageIndex::Game, std::move(guideHooks));
}

void RootPageSetup::beforeBuild() {
    if (!RootController::isRegistered()) {
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        // The steps are only stored here; they run when afterBuild calls onReady, and look up
        // their services at that point. The pop-up step passes its QPointer to showActivityAds by
        // value, so the running coroutine does not depend on the lambda's own capture.
        root.setReadySteps({
            .uploadCrashes = []() -> QCoro::Task<> {
                if (CrashReporterService* crashes = Registry::find<CrashReporterService>())
                    crashes->checkAndUploadCrashEvent();
                // Nothing is awaited in this step, so the co_return is what makes the lambda a
                // coroutine and lets it return a Task.
                co_return;
            },
            .enterApp = []() -> QCoro::Task<> {
                if (ConfigService* config = Registry::find<ConfigService>()) co_await config->enterApp();
            },
            .scheduleActivityPopups = [helper = QPointer(new RootAdsHelper(&root))] { return showActivityAds(helper); },
        });
        connectAds(root);
        root.onInit();
        if (UserStore* users = Registry::find<UserStore>()) connectSession(*users, root);
    }
    if (!SideBarController::isRegistered()) {
        SideBarController& sideBar = Registry::put(std::make_unique<SideBarController>(nullptr));
        if (UserStore* users = Registry::find<UserStore>()) {
            // The handler may keep plain pointers because the store is the sender and the side bar
            // is the context: the connection ends when either is destroyed.
            QObject::connect(users, &UserStore::tokenChanged, &sideBar,
                             [users, &sideBar] { sideBar.onTokenChanged(users->token()); });
        }
    }
    if (!ToolBarController::isRegistered()) {
        ToolBarController& toolBar = Registry::put(std::make_unique<ToolBarController>(nullptr));
        // Without a user store the tool bar treats the visitor as not signed in.
        toolBar.effects().isUser = [] {
            const UserStore* users = Registry::find<UserStore>();
            return users && users->isUser();
        };
        // The four most recent remote records join the local history when the bar starts.
        toolBar.effects().syncRecentHistory = []() -> QCoro::Task<> {
            if (HistoryService* history = Registry::find<HistoryService>())
                co_await history->syncFromRemote(ToolBarController::kRecentHistoryCount);
        };
        toolBar.effects().logout = [] {
            CrashGuard::spawn([]() -> QCoro::Task<> {
                if (UserStore* users = Registry::find<UserStore>()) co_await users->logout();
            });
        };
        if (UserStore* users = Registry::find<UserStore>()) {
            // Hands over the whole profile each time, so the same function serves both signals and
            // the tool bar does not mix old and new fields.
            auto follow = [users, &toolBar] {
                toolBar.setProfile({
                    .isUser = users->isUser(),
                    .loading = users->isUserLoading(),
                    .displayName = users->displayUsernameText(),
                    .id = users->userInfo().idText(),
                    .pic = users->userInfo().picText(),
                    .builtInAvatar = users->userAvatar(),
                });
            };
            QObject::connect(users, &UserStore::userInfoChanged, &toolBar, follow);
            QObject::connect(users, &UserStore::userAvatarChanged, &toolBar, follow);
            // The signals report later changes only, so this first call shows a user who was
            // already loaded when the tool bar was made.
            follow();
        }
        // The invite shortcut shows while inviting earns ad-free time.
        if (InviteStore* invites = Registry::find<InviteStore>()) {
            auto followInvite = [invites, &toolBar] { toolBar.setInviteShown(invites->inviteAdFreeEnabled()); };
            QObject::connect(invites, &InviteStore::inviteInfoChanged, &toolBar, followInvite);
            followInvite();
        }
        // Comes last so that the effects, the first profile and the invite state are in place when
        // the tool bar starts.
        toolBar.onInit();
    }
    // The sections' controllers exist before their pages: a page is built on first show, and
    // its arguments and connections must not wait for it.
    RootController& root = RootController::to();
    if (!DiscoverController::isRegistered()) Registry::put(std::make_unique<DiscoverController>(nullptr));
    if (!CategoryController::isRegistered()) {
        // SideBarController::to() relies on the side bar having been registered further up in this
        // method.
        connectCategory(root, SideBarController::to(), Registry::put(std::make_unique<CategoryController>(nullptr)));
    }
    if (!VideoPlayerController::isRegistered()) {
        VideoPlayerController& player =
            Registry::put(std::make_unique<VideoPlayerController>(VideoPlayerController::PlayerFactory()));
        connectVideoPlayer(root, player);
        connectMediaSession(root, player, MediaSession::instance(), RootPageIndex::VideoPlayer, PipSource::VideoPlayer);
    }
    if (!ShortPlayerController::isRegistered()) {
        ShortPlayerController& shortPlayer =
            Registry::put(std::make_unique<ShortPlayerController>(ShortPlayerController::PlayerFactory()));
        connectShortPlayer(root, shortPlayer);
        connectMediaSession(root, shortPlayer, MediaSession::instance(), RootPageIndex::ShortPlayer, PipSource::ShortPlayer);
    }
    if (!ShortVodOverviewController::isRegistered()) {
        ShortVodOverviewController& overview = Registry::put(std::make_unique<ShortVodOverviewController>(nullptr));
        // onInit comes before the hooks are set, because setting them can release arguments that
        // were waiting for this section, and init would then run on a controller that is not yet
        // prepared. The account, invite, search and rank controllers follow the same order.
        overview.onInit();
        connectShortVodOverview(root, overview);
    }
    if (!AuthController::isRegistered()) Registry::put(std::make_unique<AuthController>(nullptr));
    if (!AccountController::isRegistered()) {
        AccountController& account = Registry::put(std::make_unique<AccountController>(nullptr));
        account.onInit();
        connectAccount(root, account);
    }
    if (!InviteController::isRegistered()) {
        InviteController& invite = Registry::put(std::make_unique<InviteController>(nullptr));
        invite.onInit();
        RootController::SectionHooks hooks;
        // The arguments are ignored because InviteController's init takes none; opening the
        // section with or without them has the same result.
        hooks.init = [self = QPointer(&invite)](const QVariant&) {
            CrashGuard::spawn([self]() -> QCoro::Task<> {
                if (self) co_await self->init();
            });
        };
        root.setSectionHooks(RootPageIndex::Invite, std::move(hooks));
    }
    // This one check covers the game guide controller too, since the two are created and connected
    // together.
    if (!OneGameController::isRegistered()) {
        connectGames(root, Registry::put(std::make_unique<OneGameController>(nullptr)),
                     Registry::put(std::make_unique<GameGuideController>(nullptr)));
    }
    if (!AboutController::isRegistered()) Registry::put(std::make_unique<AboutController>(nullptr));
    if (!SearchResultController::isRegistered()) {
        SearchResultController& search = Registry::put(std::make_unique<SearchResultController>(nullptr));
        search.onInit();
        RootController::SectionHooks hooks;
        hooks.init = [self = QPointer(&search)](const QVariant& args) {
            if (self) self->init(args);
        };
        RootController::to().setSectionHooks(RootPageIndex::Search, std::move(hooks));
    }
    if (!RankController::isRegistered()) {
        RankController& rank = Registry::put(std::make_unique<RankController>(nullptr));
        rank.onInit();
        const QPointer<RankController> self(&rank);
        RootController::SectionHooks hooks;
        hooks.init = [self](const QVariant& id) {
            // An id counts only if it converts to a number. Both 5 and "5" give category 5, and 0
            // is kept as a real id, while "abc" and the empty default of selectRank give nullopt.
            bool ok = false;
            const int value = id.toInt(&ok);
            const std::optional<int> cateId = ok && id.isValid() ? std::optional<int>(value) : std::nullopt;
            CrashGuard::spawn([self, cateId]() -> QCoro::Task<> {
                if (self) co_await self->init(cateId);
            });
        };
        // Unlike the players' reset, this one is a plain call, so it has finished before
        // navigation goes on.
        hooks.reset = [self] {
            if (self) self->reset();
        };
        RootController::to().setSectionHooks(RootPageIndex::Rank, std::move(hooks));
    }
}

void RootPageSetup::afterBuild() {
    // Three separate tasks are spawned, so a slow one does not hold back the others; only the
    // steps inside the root controller's onReady run one after another. The root and side bar
    // controllers must have been registered by beforeBuild, while a missing account controller is
    // skipped.
    CrashGuard::spawn([]() -> QCoro::Task<> { co_await RootController::to().onReady(); });
    CrashGuard::spawn([]() -> QCoro::Task<> { co_await SideBarController::to().onReady(); });
    CrashGuard::spawn([]() -> QCoro::Task<> {
        if (AccountController* account = Registry::find<AccountController>()) co_await account->onReady();
    });
}

} // namespace velmoro
