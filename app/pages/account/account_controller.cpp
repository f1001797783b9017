/*
 * Drives the account page: which tab shows, what is reloaded when a tab is chosen, and the footer
 * text. Work outside the page goes through the effects, which setEffects() completes with defaults
 * so they can be called without a check. onInit() and onClose() bracket the token listening, and a
 * cleared token brings the page back to the history tab.
 */
#include "pages/account/account_controller.h"

#include "common/apis/api.h"
#include "crash_guard.h"
#include "pages/auth/auth_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAccount, "AccountController")
}

AccountController::AccountController(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

// Takes a whole new set: a slot left empty gets its default, not the function that was set before.
void AccountController::setEffects(Effects e) {
    if (!e.isUser) e.isUser = [] { return UserStoreMixin::isUser(); };
    if (!e.openLogin) e.openLogin = [] { AuthController::show(); };
    if (!e.logout) e.logout = [] {
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (UserStore* users = Registry::find<UserStore>()) co_await users->logout();
        });
    };
    if (!e.reloadUserInfo) e.reloadUserInfo = []() -> QCoro::Task<> { co_await UserStoreMixin::reloadUserInfo(); };
    if (!e.fetchInviteInfo) e.fetchInviteInfo = []() -> QCoro::Task<> { co_return; }; // the invite store comes later
    if (!e.fetchFooter) e.fetchFooter = [] { return Api::getCopyright(); };
    if (!e.refreshHistory) e.refreshHistory = [] {};
    if (!e.resetMovieSeek) e.resetMovieSeek = [] {};
    if (!e.reloadMessages) e.reloadMessages = [] {};
    m_effects = std::move(e);
}

void AccountController::onInit() { startTokenListener(this); }

void AccountController::onClose() { stopTokenListener(); }

QCoro::Task<> AccountController::onReady() {
    const QPointer<AccountController> self(this);
    // The copy lives in the coroutine frame, so the function that made the task outlasts the wait
    // even if the controller is deleted.
    const Effects effects = m_effects;
    QCoro::Task<ApiResult> request = effects.fetchFooter();
    const ApiResult result = co_await std::move(request);
    if (!self) co_return;
    QString text;
    if (result.ok()) {
        const QJsonValue copyright = result.dataJson().value(QStringLiteral("copyright"));
        text = copyright.isString() ? copyright.toString() : QString();
    } else {
        // A failure goes on with an empty text, so a footer loaded earlier is cleared.
        qCWarning(lcAccount).noquote() << QStringLiteral("获取Footer内容失败: ") + result.msg;
    }
    if (text == m_footerText) co_return;
    m_footerText = text;
    Q_EMIT footerTextChanged();
}

QStringList AccountController::tabKeys() {
    return {QStringLiteral("观看记录"), QStringLiteral("收藏夹"), QStringLiteral("求片"), QStringLiteral("消息"),
            QStringLiteral("设置")};
}

std::optional<AccountController::AccountTab> AccountController::tabFromName(const QString& name) {
    // The position in this list is cast to AccountTab, so the order must match the enum:
    // "movieSeek" is at 2, the value of MovieSeek.
    static const QStringList names{QStringLiteral("history"), QStringLiteral("collection"), QStringLiteral("movieSeek"),
                                   QStringLiteral("message"), QStringLiteral("settings")};
    const qsizetype i = names.indexOf(name);
    if (i < 0) return std::nullopt;
    return static_cast<AccountTab>(i);
}

QCoro::Task<> AccountController::init(QVariant args) {
    const QPointer<AccountController> self(this);
    const QVariant tabArg = args.toMap().value(QStringLiteral("tab"));
    AccountTab tab = History;
    // An int is clamped to the five tabs: 9 selects Settings and -1 selects History. Anything else
    // is looked up as a name, and a missing or unknown name leaves History.
    if (tabArg.metaType().id() == QMetaType::Int) tab = static_cast<AccountTab>(std::clamp(tabArg.toInt(), 0, 4));
    else if (const std::optional<AccountTab> named = tabFromName(tabArg.toString())) tab = *named;
    // Forced, so the tab's content is refreshed even when that tab is already the current one.
    onSelectTab(tab, true);
    const Effects effects = m_effects;
    // QCoro tasks start running when created, so both requests are under way before the first is
    // awaited.
    QCoro::Task<> user = effects.reloadUserInfo();
    QCoro::Task<> invite = effects.fetchInviteInfo();
    co_await std::move(user);
    co_await std::move(invite);
}

void AccountController::onSelectTab(AccountTab tab, bool force) {
    if (tab == m_currentTab && !force) return;
    switch (tab) {
    case History: m_effects.refreshHistory(); break;
    case MovieSeek: m_effects.resetMovieSeek(); break;
    case Message: m_effects.reloadMessages(); break;
    default: break;
    }
    // History is the one tab open to guests. For the others the sign-in dialog opens and the
    // current tab stays as it was.
    if (tab != History && !m_effects.isUser()) {
        m_effects.openLogin();
        return;
    }
    setCurrentTab(tab);
}

void AccountController::onLogin() { m_effects.openLogin(); }

void AccountController::onLogout() { m_effects.logout(); }

// The other tabs need a user, so the page cannot stay on them once the token is gone.
void AccountController::onTokenCleared() { setCurrentTab(History); }

void AccountController::setCurrentTab(AccountTab tab) {
    if (tab == m_currentTab) return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
}

} // namespace velmoro
