#pragma once

#include "common/apis/api_result.h"
#include "common/models/collection.h"
#include "common/stores/session_ticket.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

namespace velmoro {

// The user's collections, one list per kind, and the one place that adds and removes them on
// the service. Filled on every token change, emptied when the token is cleared. A kind whose
// fetch fails keeps the list it had in the same session (a failed reload after adding must not
// show the kind as empty); lists of an earlier session are never kept.
class CollectStore : public QObject, public Registered<CollectStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(CollectStore)
    // Changes with every change of the lists: bindings that ask isCollected read it.
    Q_PROPERTY(int revision READ revision NOTIFY collectionsChanged)
public:
    struct Effects {
        std::function<QCoro::Task<ApiResult>(int tId)> fetch;
        std::function<QCoro::Task<ApiResult>(int vodId, QJsonValue type)> add;
        std::function<QCoro::Task<ApiResult>(QString id)> remove;
        std::function<bool()> isUser;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QString)> successToast;
        std::function<void(QString)> errorToast;
    };

    explicit CollectStore(QObject* parent);
    // Missing effects take the service calls, the session and the toasts.
    void setEffects(Effects effects);

    QCoro::Task<> syncFromRemote();
    QCoro::Task<> reloadCollectDataByType(CollectType type);
    Q_INVOKABLE bool isCollected(const QString& vodId) const;
    // `type` is the kind's number as text, or null.
    QCoro::Task<bool> addCollect(std::optional<QString> type, qint64 vodId);
    QCoro::Task<bool> removeCollect(std::optional<QString> type, qint64 vodId);
    void reset();

    QList<CollectionList> collections(CollectType type) const { return m_byType.value(type); }
    const QList<CollectionList>& allCollections() const { return m_all; }
    int revision() const { return m_revision; }

Q_SIGNALS:
    void collectionsChanged();

private:
    // None when the fetch failed.
    QCoro::Task<std::optional<QList<CollectionList>>> fetchCollectByType(CollectType type);
    // A fetched list, or on failure what the kind keeps: its list when it belongs to the session now.
    QList<CollectionList> listAfterFetch(CollectType type, std::optional<QList<CollectionList>> fetched) const;
    void rebuildAll();
    QCoro::Task<> reloadMatching(std::optional<QString> type);

    Effects m_effects;
    QHash<CollectType, QList<CollectionList>> m_byType;
    QList<CollectionList> m_all;
    // The session the lists were filled in.
    SessionTicket m_filledIn;
    int m_revision = 0;
};

} // namespace velmoro
