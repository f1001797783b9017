#include "global.h"

#include "common/apis/auth_interceptor.h"
#include "common/apis/domain_pool.h"
#include "common/routers/app_pages.h"
#include "common/services/ad_config_service.h"
#include "common/services/config_service.h"
#include "common/services/history_service.h"
#include "common/services/crash_reporter_service.h"
#include "common/services/cross_platform_updater.h"
#include "common/services/custom_video_config_service.h"
#include "common/services/fullscreen_service.h"
#include "common/services/localization_service.h"
#include "common/services/sensor_event_service.h"
#include "common/services/storage_service.h"
#include "common/services/user_config_service.h"
#include "common/services/version_check_service.h"
#include "common/stores/collect_store.h"
#include "common/stores/custom_video_config_store.h"
#include "common/stores/download_store.h"
#include "common/stores/history_store.h"
#include "common/stores/invite_store.h"
#include "common/stores/user_config_store.h"
#include "common/services/ulog_service.h"
#include "common/services/webview_service.h"
#include "common/stores/user_store.h"
#include "crash_guard.h"
#include "common/utils/registry.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcGlobal, "Global")

// Constructs a service, awaits its initialisation, and only then registers it.
template <class T> QCoro::Task<> putService() {
    std::unique_ptr<T> service;
    // Services that QML also reads have no default constructor (see registry.h).
    if constexpr (std::is_default_constructible_v<T>) service = std::make_unique<T>();
    else service = std::make_unique<T>(nullptr);
    co_await service->init();
    Registry::put<T>(std::move(service));
}
} // namespace

const QStringList& Global::serviceOrder() {
    static const QStringList order{
        QStringLiteral("velmoro::StorageService"),     QStringLiteral("velmoro::CrashReporterService"),
        QStringLiteral("velmoro::ConfigService"),      QStringLiteral("velmoro::AdConfigService"),
        QStringLiteral("velmoro::LocalizationService"),
        QStringLiteral("velmoro::SensorEventService"),
        QStringLiteral("velmoro::VersionCheckService"), QStringLiteral("velmoro::CrossPlatformUpdater"),
        QStringLiteral("velmoro::HistoryService"),
        QStringLiteral("velmoro::UserConfigService"),  QStringLiteral("velmoro::CustomVideoConfigService"),
        QStringLiteral("velmoro::FullscreenService"),  QStringLiteral("velmoro::UlogService"),
        QStringLiteral("velmoro::WebViewService"),
    };
    return order;
}

const QStringList& Global::storeOrder() {
    static const QStringList order{
        QStringLiteral("velmoro::HistoryStore"),
        QStringLiteral("velmoro::UserConfigStore"),
        QStringLiteral("velmoro::CustomVideoConfigStore"),
        QStringLiteral("velmoro::DownloadStore"),
        QStringLiteral("velmoro::UserStore"),
        QStringLiteral("velmoro::InviteStore"),
        QStringLiteral("velmoro::CollectStore"),
    };
    return order;
}

QCoro::Task<> Global::init() {
    // The toolkit binding exists once the application object does (the host made it).
    Engine::initialize();
    co_await initWindow();
    // Sizes given by the screens are logical points at every window size: no scaling to do.
    co_await getPutServices();
    getPut();
}

int Global::chooseDisplay(QPoint pos, const QList<DisplayInfo>& displays) {
    for (int i = 0; i < displays.size(); ++i) {
        const DisplayInfo& d = displays[i];
        if (d.origin.x() <= pos.x() && pos.x() < d.origin.x() + d.size.width() && d.origin.y() <= pos.y() &&
            pos.y() < d.origin.y() + d.size.height())
            return i;
    }
    return 0;
}

QSize Global::windowSizeFor(QSize display) {
    if (display.width() <= 1400) return display;
    const int w = static_cast<int>(std::min(0.8 * display.width(), 1400.0));
    const int h = static_cast<int>(std::min(0.8 * display.height(), 1080.0));
    return {w, h};
}

QCoro::Task<> Global::initWindow() {
    WindowManager& wm = Platform::windowManager();
    if (!wm.isReady()) {
        qCInfo(lcGlobal) << "no main window; skipping window placement";
        co_return;
    }
    const QList<DisplayInfo> displays = Displays::all();
    if (displays.isEmpty()) {
        wm.show();
        co_return;
    }
    const DisplayInfo& chosen = displays[chooseDisplay(wm.position(), displays)];
    wm.setMinimumSize(kMinimumWindowSize);
    wm.setSize(windowSizeFor(chosen.size));
    wm.centreOn(QRect(chosen.origin, chosen.size));
    wm.show();
    wm.focus();
}

QCoro::Task<> Global::getPutServices() {
    co_await putService<StorageService>();
    co_await putService<CrashReporterService>();
    connectCrashReporter();
    co_await putService<ConfigService>();
    // Its four requests find the host pool still empty: they go to the fallback host.
    co_await putService<AdConfigService>();
    co_await putService<LocalizationService>();
    co_await putService<SensorEventService>();
    co_await putService<VersionCheckService>();
    co_await putService<CrossPlatformUpdater>();
    co_await putService<HistoryService>();
    co_await putService<UserConfigService>();
    co_await putService<CustomVideoConfigService>();
    co_await putService<FullscreenService>();
    Registry::put<UlogService>(std::make_unique<UlogService>());
    co_await putService<WebViewService>();
}

void Global::connectCrashReporter() {
    CrashGuard::setRecorder([earlier = CrashGuard::currentRecorder()](const QString& error, const QString& stack) {
        if (earlier) earlier(error, stack);
        if (CrashReporterService::isRegistered()) CrashReporterService::to().saveCrashEvent({}, error, stack);
    });
}

void Global::connectSession(UserStore& users) {
    AuthInterceptor::setSession(&users);
    // Collections first: a signed-out screen shows no one's collections while the rest clears.
    users.addTokenClearedStep([]() -> QCoro::Task<> {
        if (CollectStore* collections = Registry::find<CollectStore>()) collections->reset();
        co_return;
    });
    // Signed out: the next person at this computer starts without the last one's history,
    // preferences and skip marks. Signed in (or another account): that account's preferences
    // come down.
    users.addTokenClearedStep([]() -> QCoro::Task<> {
        if (InviteStore* invites = Registry::find<InviteStore>()) invites->reset();
        co_return;
    });
    users.addTokenClearedStep([]() -> QCoro::Task<> {
        if (HistoryService* history = Registry::find<HistoryService>()) co_await history->clearHistory();
    });
    users.addTokenClearedStep([]() -> QCoro::Task<> {
        if (UserConfigService* prefs = Registry::find<UserConfigService>()) co_await prefs->clearConfig();
    });
    users.addTokenClearedStep([]() -> QCoro::Task<> {
        if (CustomVideoConfigService* marks = Registry::find<CustomVideoConfigService>()) co_await marks->clearConfig();
    });
    users.addTokenChangedStep([]() -> QCoro::Task<> {
        if (UserConfigService* prefs = Registry::find<UserConfigService>()) co_await prefs->syncFromRemote();
    });
    // What the service sends depends on the account (ad-free time): another token, other ads.
    users.addTokenChangedStep([]() -> QCoro::Task<> {
        if (AdConfigService* ads = Registry::find<AdConfigService>()) co_await ads->reloadConfig();
    });
    users.addTokenChangedStep([]() -> QCoro::Task<> {
        if (CollectStore* collections = Registry::find<CollectStore>()) co_await collections->syncFromRemote();
    });
    users.addTokenChangedStep([]() -> QCoro::Task<> {
        if (InviteStore* invites = Registry::find<InviteStore>()) co_await invites->fetchInviteInfo();
    });
}

void Global::connectEnterApp(ConfigService& config, UserStore& users) {
    users.setAppEntered(config.hasEnteredApp());
    QObject::connect(&config, &ConfigService::hasEnteredAppChanged, &users,
                     [&users, &config] { users.setAppEntered(config.hasEnteredApp()); });
    // A returning viewer's stored token changes nothing at start, so entering the application
    // is what brings their preferences down. Without a token yet the device sign-in is still
    // on its way; its token change syncs them, and a request now would only be refused.
    QObject::connect(&config, &ConfigService::entered, &users, [&users] {
        if (users.token().isEmpty()) return;
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (UserConfigService* prefs = Registry::find<UserConfigService>()) co_await prefs->syncFromRemote();
        });
        // Likewise the collections and the invitation of a returning viewer.
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (CollectStore* collections = Registry::find<CollectStore>()) co_await collections->syncFromRemote();
        });
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (InviteStore* invites = Registry::find<InviteStore>()) co_await invites->fetchInviteInfo();
        });
    });
    // A friend's code found on the clipboard at the first start is bound once a session exists.
    QObject::connect(&config, &ConfigService::firstRunClipboardRead, &users, [] {
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (InviteStore* invites = Registry::find<InviteStore>()) co_await invites->checkAndAutoBindParentCode();
        });
    });
}

void Global::connectAnalytics(SensorEventService& events) {
    events.setRouteHistory([] { return AppPages::history(); });
}

void Global::getPut() {
    Registry::put<HistoryStore>(std::make_unique<HistoryStore>()).loadHistory();
    Registry::put<UserConfigStore>(std::make_unique<UserConfigStore>()).loadConfig();
    Registry::put<CustomVideoConfigStore>(std::make_unique<CustomVideoConfigStore>()).loadConfigList();
    Registry::put<DownloadStore>(std::make_unique<DownloadStore>(nullptr)).loadDownloadPath();
    UserStore& userStore = Registry::put<UserStore>(std::make_unique<UserStore>(nullptr));
    Registry::put<InviteStore>(std::make_unique<InviteStore>(nullptr));
    Registry::put<CollectStore>(std::make_unique<CollectStore>(nullptr));
    connectSession(userStore);
    if (ConfigService* config = Registry::find<ConfigService>()) connectEnterApp(*config, userStore);
    if (SensorEventService* events = Registry::find<SensorEventService>()) connectAnalytics(*events);
    userStore.onInit();
    // Ready on the next turn of the loop, once the host pool below is filled.
    QTimer::singleShot(0, &userStore, [&userStore] {
        CrashGuard::spawn([&userStore]() -> QCoro::Task<> { co_await userStore.onReady(); });
    });
    ApiUrl::initializeDomains();
}

} // namespace velmoro
