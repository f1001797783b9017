#include "pages/tool_bar/tool_bar_controller.h"

#include "common/apis/api.h"
#include "common/routers/app_navigator.h"
#include "common/services/fullscreen_service.h"
#include "common/services/translation_service.h"
#include "common/utils/window_utils.h"
#include "common/widgets/alert_utils.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "platform/platform.h"

#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcToolBar, "ToolBarController")

RootController* root() { return Registry::find<RootController>(); }
} // namespace

ToolBarController::ToolBarController(QObject* parent)
    : QObject(parent) {
    m_effects.fetchHotSearches = [] { return Api::searchShowHots(); };
    m_effects.fetchDirectLink = [] { return Api::getPcPermanentUrl(); };
    m_effects.confirm = [](QString cancel, QString confirm, QString message) {
        return AlertUtils::show(std::move(cancel), std::move(confirm), std::move(message));
    };
    m_effects.isFullscreen = [] {
        const FullscreenService* fs = Registry::find<FullscreenService>();
        return fs ? fs->isFullscreen() : Platform::windowManager().isFullScreen();
    };
    m_effects.exitFullscreen = [] {
        if (FullscreenService* fs = Registry::find<FullscreenService>()) fs->exitWindowFullscreen();
        else Platform::windowManager().setFullScreen(false);
    };
    m_effects.toggleFullscreen = [] {
        if (FullscreenService* fs = Registry::find<FullscreenService>()) fs->toggleWindowFullscreen();
    };
    m_effects.minimise = [] { Platform::windowManager().minimise(); };
    m_effects.closeWindow = [] { Platform::windowManager().close(); };
    m_effects.startMove = [] { return Platform::windowManager().startSystemMove(); };
    m_effects.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_effects.isUser = [] { return false; };
    m_effects.pushRoute = [](const QString& route) { AppNavigator::instance().push(route); };
    m_effects.hideKeyboard = [] { WindowUtils::hideKeyboard(nullptr); };

    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setTimerType(Qt::PreciseTimer);
    m_resizeTimer.setInterval(kResizeSettleMs);
    connect(&m_resizeTimer, &QTimer::timeout, this, [this] {
        m_windowResizing = false;
        Q_EMIT windowResizingChanged();
        updateRotation();
    });
    m_rotation.setInterval(kRotationMs);
    connect(&m_rotation, &QTimer::timeout, this, [this] {
        if (m_hotSearches.size() >= 2) setSuggestionIndex((m_suggestionIndex + 1) % m_hotSearches.size());
    });
    for (int type = Search; type <= Profile; ++type) {
        m_hideTimers[type].setSingleShot(true);
        m_hideTimers[type].setTimerType(Qt::PreciseTimer);
        m_hideTimers[type].setInterval(kHideDelayMs);
        connect(&m_hideTimers[type], &QTimer::timeout, this, [this, type] { hideNow(type); });
    }
}

void ToolBarController::onInit() {
    connect(&Platform::windowManager(), &WindowManager::resized, this, &ToolBarController::markResizing);
    QPointer<ToolBarController> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->fetchDirectLink();
    });
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->fetchHotSearches();
    });
    if (m_effects.syncRecentHistory) CrashGuard::spawn(m_effects.syncRecentHistory);
}

void ToolBarController::onClose() {
    for (QTimer& timer : m_hideTimers) timer.stop();
    m_resizeTimer.stop();
    m_rotation.stop();
    hideOverlay();
    disconnect(&Platform::windowManager(), nullptr, this, nullptr);
}

QCoro::Task<> ToolBarController::fetchHotSearches() {
    QPointer<ToolBarController> self(this);
    const ApiResult result = co_await m_effects.fetchHotSearches();
    if (!self || !result.ok()) co_return;
    QList<SearchHot> hots;
    for (const QJsonValue& v : result.dataList()) hots.append(SearchHot::fromJson(v.toObject()));
    setHotSearches(std::move(hots));
}

QCoro::Task<> ToolBarController::fetchDirectLink() {
    QPointer<ToolBarController> self(this);
    QString link;
    try {
        const ApiResult result = co_await m_effects.fetchDirectLink();
        if (result.ok()) link = result.dataJson().value(QLatin1String("pc_url")).toString();
    } catch (const std::exception& e) {
        qCDebug(lcToolBar).noquote() << QStringLiteral("获取直接导航url失败: ") + QString::fromUtf8(e.what());
    }
    if (!self || link == m_directLink) co_return;
    m_directLink = link;
    Q_EMIT directLinkChanged();
}

void ToolBarController::setHotSearches(QList<SearchHot> hots) {
    m_hotSearches = std::move(hots);
    if (m_suggestionIndex >= m_hotSearches.size()) setSuggestionIndex(0);
    Q_EMIT hotSearchesChanged();
    Q_EMIT searchHintChanged();
    updateRotation();
}

QStringList ToolBarController::hotKeywords() const {
    QStringList out;
    for (const SearchHot& hot : m_hotSearches) out.append(hot.vodKeyword.value_or(QString()));
    return out;
}

QString ToolBarController::searchHint() const {
    if (m_hotSearches.isEmpty() || m_showInnerSearch) return {};
    return m_hotSearches.value(m_suggestionIndex).vodKeyword.value_or(QString());
}

void ToolBarController::setSearchText(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    updateRotation();
}

void ToolBarController::setShowInnerSearch(bool on) {
    if (on == m_showInnerSearch) return;
    m_showInnerSearch = on;
    Q_EMIT showInnerSearchChanged();
    Q_EMIT searchHintChanged();
    updateRotation();
}

void ToolBarController::setSuggestionIndex(int index) {
    if (index == m_suggestionIndex) return;
    m_suggestionIndex = index;
    Q_EMIT currentSuggestionIndexChanged();
    Q_EMIT searchHintChanged();
}

void ToolBarController::updateRotation() {
    // The line turns only while it is visible, and holds still while the window is resized.
    const bool run = m_hotSearches.size() >= 2 && m_showInnerSearch && m_searchText.isEmpty() && !m_windowResizing;
    if (run && !m_rotation.isActive()) m_rotation.start();
    else if (!run) m_rotation.stop();
}

void ToolBarController::markResizing() {
    if (!m_windowResizing) {
        m_windowResizing = true;
        Q_EMIT windowResizingChanged();
        updateRotation();
    }
    m_resizeTimer.start();
}

void ToolBarController::onSearchFocusChanged(bool focused) {
    if (focused) {
        setShowInnerSearch(false);
        showOverlay(Search);
        return;
    }
    setShowInnerSearch(true);
    QTimer::singleShot(kSearchPanelHideMs, this, [this] { hideNow(Search); });
}

void ToolBarController::onSearch(const QVariant& keyword) {
    hideOverlay();
    if (keyword.isValid() && !keyword.isNull()) {
        setSearchText(keyword.toString());
    } else if (m_searchText.isEmpty() && !m_hotSearches.isEmpty()) {
        const SearchHot& current = m_hotSearches.value(m_suggestionIndex);
        if (current.vodKeyword) setSearchText(*current.vodKeyword);
    }
    setShowInnerSearch(false);
    if (RootController* r = root()) r->selectSearch(QVariantMap{{QStringLiteral("keyword"), m_searchText}});
    setSearchText(QString());
    if (m_effects.hideKeyboard) m_effects.hideKeyboard();
}

void ToolBarController::onAppIcon() {
    SideBarController* sideBar = Registry::find<SideBarController>();
    if (sideBar && sideBar->selectFirstChannel()) return;
    if (RootController* r = root()) r->selectCategory();
}

void ToolBarController::onPrevious() {
    if (RootController* r = root()) r->onPrevious();
}

void ToolBarController::onNext() {
    if (RootController* r = root()) r->onNext();
}

void ToolBarController::onHistory() {
    if (RootController* r = root()) r->selectAccount(QVariantMap{{QStringLiteral("tab"), QStringLiteral("history")}});
}

void ToolBarController::onCollection() {
    if (!m_effects.isUser()) {
        m_effects.pushRoute(QStringLiteral("/auth"));
        return;
    }
    if (RootController* r = root())
        r->selectAccount(QVariantMap{{QStringLiteral("tab"), QStringLiteral("collection")}});
}

void ToolBarController::onInvite() {
    if (RootController* r = root()) r->selectInvite();
}

void ToolBarController::onDirectTap() {
    if (m_directLink.isEmpty()) return;
    // Server data: only web links leave the application.
    const QUrl url(m_directLink, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCDebug(lcToolBar).noquote() << QStringLiteral("onDirectTap error: ") + QStringLiteral("not a web link");
        return;
    }
    if (!m_effects.openUrl(url)) qCDebug(lcToolBar).noquote() << QStringLiteral("onDirectTap error: cannot open");
}

void ToolBarController::onProfileIcon() {
    hideOverlayWithDelay(Profile);
    if (RootController* r = root()) r->selectAccount();
}

void ToolBarController::onMenu() { showOverlay(Menu); }

void ToolBarController::onProfileAction() {
    hideOverlay();
    if (m_profile.isUser) {
        if (m_effects.logout) m_effects.logout();
    } else {
        m_effects.pushRoute(QStringLiteral("/auth"));
    }
}

void ToolBarController::setProfile(const UserProfile& profile) {
    if (profile == m_profile) return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

QString ToolBarController::profileAvatar() const {
    if (!m_profile.pic.isEmpty()) return m_profile.pic;
    const QString asset = m_profile.builtInAvatar;
    if (!asset.isEmpty() && QFile::exists(QStringLiteral(":/") + asset))
        return QStringLiteral("qrc:/") + asset;
    return {};
}

void ToolBarController::setInviteShown(bool shown) {
    if (shown == m_inviteShown) return;
    m_inviteShown = shown;
    Q_EMIT inviteShownChanged();
}

void ToolBarController::onMenuTap(int setting) {
    hideOverlay();
    switch (setting) {
    case Language: m_effects.pushRoute(QStringLiteral("/language")); break;
    // Feedback belongs to an account: anyone else signs in first.
    case Feedback: m_effects.pushRoute(m_effects.isUser() ? QStringLiteral("/feedback") : QStringLiteral("/auth")); break;
    case About:
        if (RootController* r = root()) r->selectAbout();
        break;
    default: break;
    }
}

QStringList ToolBarController::menuKeys() {
    return {QStringLiteral("简繁转换"), QStringLiteral("意见反馈"), QStringLiteral("关于我们")};
}

void ToolBarController::onMini() {
    QPointer<ToolBarController> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (!self) co_return;
        if (self->m_effects.isFullscreen()) {
            self->m_effects.exitFullscreen();
            // Minimising a window still leaving fullscreen is lost on some window systems.
            QTimer wait;
            wait.setSingleShot(true);
            wait.setTimerType(Qt::PreciseTimer);
            wait.start(kMinimiseAfterFullscreenMs);
            co_await wait;
            if (!self) co_return;
        }
        self->m_effects.minimise();
    });
}

void ToolBarController::onFullScreen() { m_effects.toggleFullscreen(); }

void ToolBarController::onCloseApp() {
    QPointer<ToolBarController> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (!self) co_return;
        const bool confirmed =
            co_await self->m_effects.confirm(trText(QStringLiteral("取消")), trText(QStringLiteral("确定")),
                                             trText(QStringLiteral("确定要退出吗？")));
        if (self && confirmed) self->m_effects.closeWindow();
    });
}

void ToolBarController::startWindowDrag() { m_effects.startMove(); }

void ToolBarController::showOverlay(int type) {
    if (type < Search || type > Profile) return;
    for (int other = Search; other <= Profile; ++other)
        if (other != type) hideNow(other);
    if (m_shown[type]) return;
    m_shown[type] = true;
    Q_EMIT overlaysChanged();
}

void ToolBarController::hideNow(int type) {
    m_hideTimers[type].stop();
    if (!m_shown[type]) return;
    m_shown[type] = false;
    Q_EMIT overlaysChanged();
}

void ToolBarController::hideOverlay(int type) {
    if (type >= Search && type <= Profile) return hideNow(type);
    for (int t = Search; t <= Profile; ++t) hideNow(t);
}

void ToolBarController::hideOverlayWithDelay(int type) {
    if (type >= Search && type <= Profile) m_hideTimers[type].start();
}

void ToolBarController::cancelHideOverlay(int type) {
    if (type >= Search && type <= Profile) m_hideTimers[type].stop();
}

} // namespace velmoro
