/*
 * Declares the store that exposes the invitation info to QML and C++. One optional record backs
 * all the properties, and a single signal announces changes to any of them. Network, storage and
 * session access go through the Effects callables, which can be swapped with setEffects.
 */
#pragma once

#include "common/apis/api_result.h"
#include "common/models/invite.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// The account's invitation information, following the session: fetched with a token, cleared
// on sign-out. Also binds a friend's code left by the first start's clipboard.
class InviteStore : public QObject, public Registered<InviteStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(InviteStore)
    Q_PROPERTY(bool hasInviteInfo READ hasInviteInfo NOTIFY inviteInfoChanged)
    Q_PROPERTY(velmoro::InviteInfo inviteInfo READ inviteInfoValue NOTIFY inviteInfoChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode NOTIFY inviteInfoChanged)
    Q_PROPERTY(QString shareUrl READ shareUrl NOTIFY inviteInfoChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY inviteInfoChanged)
    Q_PROPERTY(QString sharePosterUrl READ sharePosterUrl NOTIFY inviteInfoChanged)
    Q_PROPERTY(bool inviteAdFreeEnabled READ inviteAdFreeEnabled NOTIFY inviteInfoChanged)
public:
    // The store's outside dependencies. The constructor installs the defaults; setEffects treats
    // an empty member as a request for the default, so each one is callable afterwards.
    struct Effects {
        std::function<QCoro::Task<ApiResult>()> fetchInfo;
        std::function<QCoro::Task<ApiResult>(QString code)> bind;
        std::function<QString()> token;
        std::function<QString()> pendingCode;
        std::function<QCoro::Task<>()> removePendingCode;
        std::function<void()> getProfile;
    };

    explicit InviteStore(QObject* parent);
    void setEffects(Effects effects);

    // True when the information arrived.
    QCoro::Task<bool> fetchInviteInfo();
    // Starts a fetch without waiting for it, since QML needs no result; the outcome shows through
    // inviteInfoChanged.
    Q_INVOKABLE void reload();
    // A code waiting from the first start's clipboard is bound once, whatever the answer.
    QCoro::Task<> checkAndAutoBindParentCode();
    // Forgets the info in memory and leaves a pending code in storage; emits only when there was
    // info to drop.
    void reset();

    bool hasInviteInfo() const { return m_info.has_value(); }
    const std::optional<InviteInfo>& inviteInfo() const { return m_info; }
    // Without info this is a default-constructed record, so QML should ask hasInviteInfo to tell
    // the two apart.
    InviteInfo inviteInfoValue() const { return m_info.value_or(InviteInfo{}); }
    QString inviteCode() const { return m_info ? m_info->inviteCode : QString(); }
    QString shareUrl() const { return m_info ? m_info->shareUrl : QString(); }
    QString sharePosterUrl() const { return m_info ? m_info->sharePosterUrl : QString(); }
    // Built on each read from the code and the link, both empty strings while there is no info.
    QString shareText() const { return inviteShareText(inviteCode(), shareUrl()); }
    bool inviteAdFreeEnabled() const { return m_info && m_info->inviteAdFreeEnabled; }

Q_SIGNALS:
    void inviteInfoChanged();

private:
    void setInfo(std::optional<InviteInfo> info);

    Effects m_effects;
    std::optional<InviteInfo> m_info;
};

} // namespace velmoro
