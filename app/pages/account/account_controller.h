/*
 * Declares the controller behind the account page, a registered QML singleton that also listens
 * for the token and reads the user store. QML reads the current tab as an int and calls
 * selectTab(), while init() handles an arrival with arguments; both end in onSelectTab(), which
 * decides whether the tab may change.
 */
#pragma once

#include "common/apis/api_result.h"
#include "common/mixins/token_listener.h"
#include "common/mixins/user_store_mixin.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// The account page: its five tabs, the header's sign-in and sign-out, and the footer.
class AccountController : public QObject,
                          public Registered<AccountController>,
                          public TokenListener,
                          public UserStoreMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(AccountController)
    Q_PROPERTY(int currentTab READ currentTabValue NOTIFY currentTabChanged)
    Q_PROPERTY(QStringList tabKeys READ tabKeys CONSTANT)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerTextChanged)
public:
    // The values are positions: tabKeys(), tabFromName() and the 0 to 4 clamp in init() all depend
    // on this order and count.
    enum AccountTab { History = 0, Collection, MovieSeek, Message, Settings };
    Q_ENUM(AccountTab)

    struct Effects {
        std::function<bool()> isUser;
        std::function<void()> openLogin;
        std::function<void()> logout;
        // Awaited by init() together with fetchInviteInfo.
        std::function<QCoro::Task<>()> reloadUserInfo;
        std::function<QCoro::Task<>()> fetchInviteInfo;
        std::function<QCoro::Task<ApiResult>()> fetchFooter;
        // Content of tabs chosen again (each only when its page exists).
        std::function<void()> refreshHistory;
        std::function<void()> resetMovieSeek;
        std::function<void()> reloadMessages;
    };

    explicit AccountController(QObject* parent);
    void setEffects(Effects effects);
    Effects& effects() { return m_effects; }

    void onInit();
    QCoro::Task<> onReady();
    void onClose();

    // Each selection of the account page: the tab under "tab" ("history" without one).
    QCoro::Task<> init(QVariant args);
    // Exact and case-sensitive: "history" gives History, "History" gives nothing.
    static std::optional<AccountTab> tabFromName(const QString& name);
    static QStringList tabKeys();

    Q_INVOKABLE void selectTab(int tab) { onSelectTab(static_cast<AccountTab>(tab), false); }
    // Without force, choosing the current tab again does nothing, not even a refresh.
    void onSelectTab(AccountTab tab, bool force = false);
    Q_INVOKABLE void onLogin();
    Q_INVOKABLE void onLogout();

    AccountTab currentTab() const { return m_currentTab; }
    int currentTabValue() const { return m_currentTab; }
    QString footerText() const { return m_footerText; }

Q_SIGNALS:
    void currentTabChanged();
    void footerTextChanged();

protected:
    void onTokenCleared() override;

private:
    // Emits the change signal only when the value differs.
    void setCurrentTab(AccountTab tab);

    Effects m_effects;
    AccountTab m_currentTab = History;
    // Empty until onReady() has loaded it.
    QString m_footerText;
};

} // namespace velmoro
