#pragma once

#include "common/apis/api_result.h"
#include "common/models/channel.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>
#include <functional>

namespace velmoro {

// The bar across the top: window buttons and drag, back/forward, the search field with its
// rotating hot words, the shortcuts and the three floating panels (at most one shown).
class ToolBarController : public QObject, public Registered<ToolBarController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(ToolBarController)
    Q_PROPERTY(bool windowResizing READ windowResizing NOTIFY windowResizingChanged)
    Q_PROPERTY(QStringList hotKeywords READ hotKeywords NOTIFY hotSearchesChanged)
    Q_PROPERTY(bool showInnerSearch READ showInnerSearch NOTIFY showInnerSearchChanged)
    Q_PROPERTY(int currentSuggestionIndex READ currentSuggestionIndex NOTIFY currentSuggestionIndexChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY searchHintChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString directLink READ directLink NOTIFY directLinkChanged)
    Q_PROPERTY(bool searchPanelShown READ searchPanelShown NOTIFY overlaysChanged)
    Q_PROPERTY(bool menuPanelShown READ menuPanelShown NOTIFY overlaysChanged)
    Q_PROPERTY(bool profilePanelShown READ profilePanelShown NOTIFY overlaysChanged)
    // Text keys of the menu entries in MenuSetting order; the view translates them.
    Q_PROPERTY(QStringList menuKeys READ menuKeys CONSTANT)
    Q_PROPERTY(bool isUser READ isUser NOTIFY profileChanged)
    Q_PROPERTY(bool profileLoading READ profileLoading NOTIFY profileChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY profileChanged)
    Q_PROPERTY(QString profileId READ profileId NOTIFY profileChanged)
    Q_PROPERTY(QString profileAvatar READ profileAvatar NOTIFY profileChanged)
    Q_PROPERTY(bool inviteShown READ inviteShown NOTIFY inviteShownChanged)
public:
    enum OverlayType { Search = 0, Menu, Profile };
    Q_ENUM(OverlayType)
    enum MenuSetting { Language = 0, Feedback, About };
    Q_ENUM(MenuSetting)

    static constexpr int kHideDelayMs = 300;
    static constexpr int kResizeSettleMs = 220;
    static constexpr int kSearchPanelHideMs = 200;
    static constexpr int kRotationMs = 5000;
    static constexpr int kMinimiseAfterFullscreenMs = 700;
    static constexpr int kRecentHistoryCount = 4;

    // Everything that leaves the controller, replaceable in tests.
    struct Effects {
        std::function<QCoro::Task<ApiResult>()> fetchHotSearches;
        std::function<QCoro::Task<ApiResult>()> fetchDirectLink;
        std::function<QCoro::Task<>()> syncRecentHistory;
        std::function<QCoro::Task<bool>(QString cancel, QString confirm, QString message)> confirm;
        std::function<bool()> isFullscreen;
        std::function<void()> exitFullscreen;
        std::function<void()> toggleFullscreen;
        std::function<void()> minimise;
        std::function<void()> closeWindow;
        std::function<bool()> startMove;
        std::function<bool(const QUrl&)> openUrl;
        std::function<bool()> isUser;
        std::function<void(const QString& route)> pushRoute;
        std::function<void()> hideKeyboard;
        std::function<void()> logout;
    };

    // What the profile icon and panel show of the session (UserStore).
    struct UserProfile {
        bool isUser = false; // a phone account, not the device account
        bool loading = true;
        QString displayName;
        QString id;
        QString pic;           // the record's picture address
        QString builtInAvatar; // asset path of the avatar chosen on this computer
        bool operator==(const UserProfile&) const = default;
    };

    explicit ToolBarController(QObject* parent);
    Effects& effects() { return m_effects; }

    void onInit();
    void onClose();
    QCoro::Task<> fetchHotSearches();
    QCoro::Task<> fetchDirectLink();

    bool windowResizing() const { return m_windowResizing; }
    const QList<SearchHot>& hotSearches() const { return m_hotSearches; }
    QStringList hotKeywords() const;
    bool showInnerSearch() const { return m_showInnerSearch; }
    int currentSuggestionIndex() const { return m_suggestionIndex; }
    QString searchHint() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString directLink() const { return m_directLink; }
    bool searchPanelShown() const { return m_shown[Search]; }
    bool menuPanelShown() const { return m_shown[Menu]; }
    bool profilePanelShown() const { return m_shown[Profile]; }
    bool isShown(OverlayType type) const { return m_shown[type]; }
    static QStringList menuKeys();
    bool rotationRunning() const { return m_rotation.isActive(); }

    void setHotSearches(QList<SearchHot> hots);
    void setRotationInterval(int ms) { m_rotation.setInterval(ms); }

    void setProfile(const UserProfile& profile);
    const UserProfile& profile() const { return m_profile; }
    bool isUser() const { return m_profile.isUser; }
    bool profileLoading() const { return m_profile.loading; }
    QString profileName() const { return m_profile.displayName; }
    QString profileId() const { return m_profile.id; }
    // The record's picture, else the built-in avatar when it ships with the client, else "".
    QString profileAvatar() const;
    // Invite-for-ad-free as the invitation information says; the shortcut shows only then.
    void setInviteShown(bool shown);
    bool inviteShown() const { return m_inviteShown; }

    Q_INVOKABLE void markResizing();
    Q_INVOKABLE void onSearchFocusChanged(bool focused);
    // With no keyword: the field's text, or the suggestion the rotation shows.
    Q_INVOKABLE void onSearch(const QVariant& keyword = {});
    Q_INVOKABLE void onAppIcon();
    Q_INVOKABLE void onPrevious();
    Q_INVOKABLE void onNext();
    Q_INVOKABLE void onHistory();
    Q_INVOKABLE void onCollection();
    Q_INVOKABLE void onInvite();
    Q_INVOKABLE void onDirectTap();
    Q_INVOKABLE void onProfileIcon();
    Q_INVOKABLE void onMenu();
    // The row under the profile panel's divider: sign out a phone account, sign in otherwise.
    Q_INVOKABLE void onProfileAction();
    Q_INVOKABLE void onMenuTap(int setting);
    Q_INVOKABLE void onMini();
    Q_INVOKABLE void onFullScreen();
    Q_INVOKABLE void onCloseApp();
    Q_INVOKABLE void startWindowDrag();

    Q_INVOKABLE void showOverlay(int type);
    // -1 hides every panel.
    Q_INVOKABLE void hideOverlay(int type = -1);
    Q_INVOKABLE void hideOverlayWithDelay(int type);
    Q_INVOKABLE void cancelHideOverlay(int type);

Q_SIGNALS:
    void windowResizingChanged();
    void hotSearchesChanged();
    void showInnerSearchChanged();
    void currentSuggestionIndexChanged();
    void searchHintChanged();
    void searchTextChanged();
    void directLinkChanged();
    void overlaysChanged();
    void profileChanged();
    void inviteShownChanged();

private:
    void hideNow(int type);
    void setShowInnerSearch(bool on);
    void setSuggestionIndex(int index);
    void updateRotation();

    Effects m_effects;
    bool m_windowResizing = false;
    QTimer m_resizeTimer;
    QList<SearchHot> m_hotSearches;
    bool m_showInnerSearch = true;
    int m_suggestionIndex = 0;
    QTimer m_rotation;
    QString m_searchText;
    QString m_directLink;
    bool m_shown[3] = {false, false, false};
    QTimer m_hideTimers[3];
    UserProfile m_profile;
    bool m_inviteShown = false;
};

} // namespace velmoro
