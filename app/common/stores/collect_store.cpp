/*
 * Keeps one list of collections per kind and a joined list, m_all, that the look-ups search.
 * Adding and removing go to the service first; on success the affected kind is fetched again, so
 * the lists are not edited by hand. Each fetch takes a SessionTicket before it starts and its
 * result is dropped if the session has changed by the time it ends. m_filledIn remembers the
 * session the lists belong to, and must be read before it is overwritten. Every change of the
 * lists raises m_revision and then emits collectionsChanged.
 */
#include "common/stores/collect_store.h"

#include "common/apis/api.h"
#include "common/services/translation_service.h"
#include "common/stores/user_store.h"
#include "common/widgets/loading.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <vector>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCollect, "CollectStore")
}

CollectStore::CollectStore(QObject* parent)
    : QObject(parent) {
    // Gives each kind an entry from the start.
    for (CollectType type : CollectTypes::all()) m_byType.insert(type, {});
    setEffects({});
}

// Works from the set passed in, not from the present one: a function left out goes back to its
// default even if an earlier call had replaced it.
void CollectStore::setEffects(Effects e) {
    if (!e.fetch) e.fetch = [](int tId) { return Api::userCollectNewIndex(tId); };
    if (!e.add) e.add = [](int vodId, QJsonValue type) { return Api::userCollectAdd(vodId, std::move(type)); };
    if (!e.remove) e.remove = [](QString id) { return Api::userCollectDelete(std::move(id)); };
    if (!e.isUser) e.isUser = [] { return UserStore::isRegistered() && UserStore::to().isUser(); };
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.successToast) e.successToast = [](QString text) { Loading::success(text); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    m_effects = std::move(e);
}

QCoro::Task<std::optional<QList<CollectionList>>> CollectStore::fetchCollectByType(CollectType type) {
    // After the request starts, only locals are used, so this coroutine can finish without the
    // store. The copy also keeps the function object alive while its request runs.
    const Effects effects = m_effects;
    const int tId = static_cast<int>(type);
    QCoro::Task<ApiResult> request = effects.fetch(tId);
    const ApiResult result = co_await std::move(request);
    if (!result.ok()) co_return std::nullopt;
    QList<CollectionList> list;
    try {
        list = Collection::fromJson(result.dataJson()).list;
    } catch (const std::exception& e) {
        qCWarning(lcCollect).noquote() << QStringLiteral("获取收藏失败: ") + QString::fromUtf8(e.what());
    }
    co_return list;
}

QList<CollectionList> CollectStore::listAfterFetch(CollectType type, std::optional<QList<CollectionList>> fetched) const {
    if (fetched) return *fetched;
    // If the lists were filled in one session and a fetch fails in the next, the ticket is no
    // longer current and the kind becomes empty. Within the same session it keeps what it had.
    return m_filledIn.current() ? m_byType.value(type) : QList<CollectionList>();
}

QCoro::Task<> CollectStore::syncFromRemote() {
    const QPointer<CollectStore> self(this);
    const SessionTicket ticket;
    // All five at once; each kind is replaced once all are in.
    std::vector<QCoro::Task<std::optional<QList<CollectionList>>>> requests;
    // A QCoro task starts running when it is created, so this loop sends the requests and the next
    // one only collects the answers.
    for (CollectType type : CollectTypes::all()) requests.push_back(fetchCollectByType(type));
    QList<std::optional<QList<CollectionList>>> results;
    for (QCoro::Task<std::optional<QList<CollectionList>>>& request : requests) {
        std::optional<QList<CollectionList>> list = co_await std::move(request);
        results.append(std::move(list));
    }
    // Another session's collections never show in this one.
    if (!self || !ticket.current()) co_return;
    // The answers were collected in the order of CollectTypes::all(), so index i names the same
    // kind in both.
    for (qsizetype i = 0; i < results.size(); ++i) {
        const CollectType type = CollectTypes::all().at(i);
        m_byType[type] = listAfterFetch(type, results.at(i));
    }
    // Must follow the loop: listAfterFetch still needs the old ticket, and with the new one it
    // would take lists of an earlier session for current ones.
    m_filledIn = ticket;
    rebuildAll();
}

QCoro::Task<> CollectStore::reloadCollectDataByType(CollectType type) {
    if (!m_effects.isUser()) {
        m_byType[type].clear();
        m_all.clear();
        ++m_revision;
        Q_EMIT collectionsChanged();
        co_return;
    }
    const QPointer<CollectStore> self(this);
    const SessionTicket ticket;
    QCoro::Task<std::optional<QList<CollectionList>>> request = fetchCollectByType(type);
    std::optional<QList<CollectionList>> list = co_await std::move(request);
    if (!self || !ticket.current()) co_return;
    m_byType[type] = listAfterFetch(type, std::move(list));
    // Every other kind is either empty or of this session too.
    if (!m_filledIn.current()) {
        // Without this, the new ticket below would also cover the other kinds' old lists, and a
        // later failed fetch would keep them.
        for (CollectType other : CollectTypes::all())
            if (other != type) m_byType[other].clear();
    }
    m_filledIn = ticket;
    rebuildAll();
}

bool CollectStore::isCollected(const QString& vodId) const {
    // Searches all kinds. The number is compared as text, so 42 matches "42" but not "042", and an
    // entry without a vodId matches nothing.
    return std::any_of(m_all.begin(), m_all.end(),
                       [&](const CollectionList& c) { return c.vodId && QString::number(*c.vodId) == vodId; });
}

QCoro::Task<> CollectStore::reloadMatching(std::optional<QString> type) {
    // With no type, or with text that names no kind, nothing is fetched and the lists stay as they
    // are.
    if (!type) co_return;
    if (const std::optional<CollectType> kind = CollectTypes::fromText(*type)) co_await reloadCollectDataByType(*kind);
}

QCoro::Task<bool> CollectStore::addCollect(std::optional<QString> type, qint64 vodId) {
    const QPointer<CollectStore> self(this);
    const Effects effects = m_effects; // the toasts outlive the store
    effects.showSpinner();
    // Covers an exception from the request, which would otherwise leave the spinner up. On the
    // normal path the guard is dismissed, so the spinner is hidden once and before any toast.
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    const QJsonValue typeValue = type ? QJsonValue(*type) : QJsonValue(QJsonValue::Null);
    QCoro::Task<ApiResult> request = effects.add(static_cast<int>(vodId), typeValue);
    const ApiResult result = co_await std::move(request);
    hide.dismiss();
    effects.hideSpinner();
    if (!result.ok()) {
        effects.errorToast(result.msg);
        co_return false;
    }
    effects.successToast(trText(QStringLiteral("已添加收藏")));
    if (self) co_await self->reloadMatching(type);
    // True means that the service accepted the addition, whatever came of the reload.
    co_return true;
}

QCoro::Task<bool> CollectStore::removeCollect(std::optional<QString> type, qint64 vodId) {
    const auto found = std::find_if(m_all.begin(), m_all.end(),
                                    [&](const CollectionList& c) { return c.vodId == vodId; });
    // The service deletes by the record's own id, not by vodId. Without a loaded record that has
    // one, the call ends with no request and no toast.
    if (found == m_all.end() || !found->id) co_return false;
    // Copied before the first wait, because found points into m_all, which a reload may replace
    // while the request runs.
    const QString id = QString::number(*found->id);
    const QPointer<CollectStore> self(this);
    const Effects effects = m_effects;
    effects.showSpinner();
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    QCoro::Task<ApiResult> request = effects.remove(id);
    const ApiResult result = co_await std::move(request);
    hide.dismiss();
    effects.hideSpinner();
    if (!result.ok()) {
        effects.errorToast(result.msg);
        co_return false;
    }
    effects.successToast(trText(QStringLiteral("已移除收藏")));
    if (self) co_await self->reloadMatching(type);
    co_return true;
}

void CollectStore::reset() {
    for (CollectType type : CollectTypes::all()) m_byType[type].clear();
    // The emptied lists go with a fresh ticket instead of the one they were filled under.
    m_filledIn = SessionTicket();
    m_all.clear();
    ++m_revision;
    Q_EMIT collectionsChanged();
}

void CollectStore::rebuildAll() {
    QList<CollectionList> all;
    // Follows the order of CollectTypes::all(), since iterating the QHash would give no fixed
    // order.
    for (CollectType type : CollectTypes::all()) all.append(m_byType.value(type));
    m_all = std::move(all);
    // Raised before the signal, so that bindings reading it in response see the new number.
    ++m_revision;
    Q_EMIT collectionsChanged();
}

} // namespace velmoro
