/*
 * Keeps a local list of watched episodes with the latest at the front and exchanges it with the
 * viewer's history on the service. Progress and deletions change the local store first and then go
 * out through m_remote; a sync runs the other way, fetching records and merging them into the
 * local list. The coroutines may outlive the service, so they check a QPointer after a wait before
 * using members again. Syncs take turns through m_syncRunning and m_syncWaiting. Saves and
 * deletions do not, so a change to the list is read, made and set with no co_await in between.
 */
#include "common/services/history_service.h"

#include "common/apis/api.h"
#include "common/stores/history_store.h"
#include "common/stores/user_store.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcHistory, "HistoryService")

QList<VideoHistory> localList() {
    // The list is a copy: a change to it reaches the store only through setHistory.
    return HistoryStore::isRegistered() ? HistoryStore::to().history() : QList<VideoHistory>{};
}

// The answer's "list" as records; a missing list is empty.
QList<History> historyList(const ApiResult& result) {
    const QJsonValue list = result.dataJson().value(QLatin1String("list"));
    // A missing key reads as an undefined value, which fails this test just as null or an object
    // does.
    if (!list.isArray()) return {};
    return vodjson::listOf<History>(list.toArray(), "list");
}

// "nowtime" as whole seconds, none when it is not a number. A missing one counts as 0 only
// when it updates a local record; a record new to this computer then has no position.
std::optional<qint64> positionOf(const History& r, bool missingIsZero) {
    if (!r.nowtime) return missingIsZero ? std::optional<qint64>(0) : std::nullopt;
    return r.nowSeconds();
}
} // namespace

HistoryService::HistoryService(QObject* parent) : QObject(parent) {
    // These default requests capture nothing, so they do not depend on the service's lifetime.
    m_remote.index = [](int limit) { return Api::userHistoryIndex(limit); };
    m_remote.add = [](QJsonObject e) {
        Api::HistoryEntry entry;
        entry.vodId = e.value(QLatin1String("vod_id")).toString();
        entry.playTitle = e.value(QLatin1String("play_title")).toString();
        // addOrUpdateHistory puts numbers in as doubles; toInt gives the whole number back, so
        // 95.0 becomes 95.
        entry.totalTime = e.value(QLatin1String("totaltime")).toInt();
        entry.nowTime = e.value(QLatin1String("nowtime")).toInt();
        entry.episode = e.value(QLatin1String("episode")).toString();
        entry.vurlId = e.value(QLatin1String("vurl_id")).toInt();
        entry.playUrl = e.value(QLatin1String("play_url")).toString();
        return Api::userHistoryAdd(entry);
    };
    m_remote.remove = [](QString id) { return Api::userHistoryDelete(std::move(id)); };
    m_remote.vodInfo = [](QString vodId) { return Api::getVodInfo(std::move(vodId)); };
    m_remote.playList = [](QString vodId) { return Api::getOnePlayList(std::move(vodId)); };
}

// The waiters must not be resumed directly here: their QPointer is cleared only by the QObject
// destructor, which runs after this body, so they would still take the service for alive.
HistoryService::~HistoryService() {
    // Waiting syncs resume on a later turn, find the service gone and end.
    for (std::coroutine_handle<> h : std::exchange(m_syncWaiting, {})) QTimer::singleShot(0, [h] { h.resume(); });
}

// m_syncRunning stays true while the turn passes on. With A running and B waiting, a sync C that
// starts after A ends but before B resumes still sees true and queues up instead of running beside
// B.
void HistoryService::endSyncTurn() {
    if (m_syncWaiting.empty()) {
        m_syncRunning = false;
        return;
    }
    // The next sync takes the turn over; resumed on a later turn, not inside the ending one.
    const std::coroutine_handle<> next = m_syncWaiting.front();
    // Taken off the queue before it is scheduled, so the destructor cannot resume the same handle
    // a second time.
    m_syncWaiting.pop_front();
    // The timer is not tied to the service: if that goes first, the coroutine still wakes, sees it
    // and ends instead of staying suspended for ever.
    QTimer::singleShot(0, [next] { next.resume(); });
}

// The arguments are taken by value because they are used again after the save is awaited, when the
// caller's own may be gone.
QCoro::Task<> HistoryService::addOrUpdateHistory(qint64 totalSeconds, qint64 positionSeconds, VodInfo vodInfo,
                                                 QString playUrl, qint64 vurlId, QString episodeName) {
    const QString vodId = vodInfo.vodId.value_or(QString());
    const QPointer<HistoryService> self(this);
    if (HistoryStore::isRegistered()) {
        QList<VideoHistory> list = localList();
        const QString now = VideoHistory::nowText();
        // A record is identified by video and episode address id together, so two episodes of one
        // video keep separate positions.
        qsizetype found = -1;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].vodId() == vodId && list[i].vurlId == vurlId) {
                found = i;
                break;
            }
        if (found < 0) {
            // The front is the latest, so trimming takes the last record. One insert adds one
            // record, so a list that held kLimit grows to kLimit + 1 and a single removal brings
            // it back.
            list.prepend({vodInfo, vurlId, episodeName, now, positionSeconds, now});
            if (list.size() > HistoryStore::kLimit) list.removeLast();
        } else {
            // Changed as a copy, so the fields not set here keep their values, and then moved to
            // the front.
            VideoHistory updated = list[found];
            updated.lastWatchTime = now;
            updated.playPosition = positionSeconds;
            updated.vodInfo = vodInfo;
            updated.vurlId = vurlId;
            updated.vurlName = episodeName;
            list.removeAt(found);
            list.prepend(updated);
        }
        HistoryStore::to().setHistory(std::move(list));
        // Awaited before the request, so the position is saved on this computer even when the
        // service refuses it or cannot be reached.
        co_await HistoryStore::to().saveHistory();
        if (!self) co_return;
    }
    const QJsonObject entry{{"vod_id", vodId},
                            {"play_title", vodInfo.vodTitle.value_or(QString())},
                            {"totaltime", static_cast<double>(totalSeconds)},
                            {"nowtime", static_cast<double>(positionSeconds)},
                            {"episode", episodeName},
                            {"vurl_id", static_cast<double>(vurlId)},
                            {"play_url", playUrl}};
    const ApiResult result = co_await m_remote.add(entry);
    // The local record stays as saved; the exception only reports that the service did not take
    // it.
    if (!result.ok()) throw HistoryError(result.msg.toStdString());
}

// Looks up by the same pair of ids that addOrUpdateHistory stores under. Without a store the list
// is empty and the answer is none.
std::optional<VideoHistory> HistoryService::getEpisodeHistory(const QString& vodId, qint64 vurlId) const {
    for (const VideoHistory& h : localList())
        if (h.vodId() == vodId && h.vurlId == vurlId) return h;
    return std::nullopt;
}

// Uses no member once the request is answered, so it needs no check that the service still exists.
QCoro::Task<QList<History>> HistoryService::fetchHistory() {
    if (!UserStore::isRegistered()) co_return {};
    try {
        const ApiResult result = co_await m_remote.index(100);
        if (!result.ok()) co_return {};
        co_return historyList(result);
    } catch (const std::exception& e) {
        qCDebug(lcHistory) << "fetchHistory failed: " << e.what();
        co_return {};
    }
}

QCoro::Task<QList<History>> HistoryService::syncFromRemote(int limit) {
    const QPointer<HistoryService> self(this);
    // Taken before the wait for a turn, so a sync whose session ends while it queues is dropped at
    // the check below.
    const SessionTicket ticket;
    // Two syncs merging at once both missed a record the other was adding: it came in twice.
    if (m_syncRunning) {
        co_await WaitTurn{this};
        if (!self) co_return {};
    }
    // Claims the turn for a sync that did not wait; for one that did, the flag is still set from
    // the sync before it.
    m_syncRunning = true;
    // Created only once the turn is held, so the early return above hands nothing on. From here
    // each way out, exceptions included, passes the turn to the next sync; without that the
    // waiting ones would never wake.
    auto endTurn = qScopeGuard([self] {
        if (self) self->endSyncTurn();
    });
    if (!ticket.current()) co_return {};
    try {
        const ApiResult result = co_await m_remote.index(limit);
        if (!self || !ticket.current() || !result.ok()) co_return {};
        QList<History> list = historyList(result);
        if (list.isEmpty()) co_return {};
        // Named first: GCC 12 may destroy a by-value argument of an awaited call twice inside try.
        QCoro::Task<> merging = mergeRemoteToLocal(list, ticket);
        co_await std::move(merging);
        // The fetched records are returned even if some could not be merged, since the merge
        // handles failures record by record.
        co_return list;
    } catch (const std::exception& e) {
        qCDebug(lcHistory) << "syncFromRemote failed: " << e.what();
        co_return {};
    }
}

QCoro::Task<> HistoryService::mergeRemoteToLocal(QList<History> remote, SessionTicket ticket) {
    if (!HistoryStore::isRegistered() || !ticket.current()) co_return;
    const QPointer<HistoryService> self(this);
    // Both may go while an answer is on its way (sign-out, quit), and the session may end: its
    // records must not reach the next person's history.
    const auto gone = [&self, &ticket] { return !self || !HistoryStore::isRegistered() || !ticket.current(); };
    // Moves the local record of the remote one to the front; false when there is none.
    const auto updateLocal = [](const History& r, const QString& now) {
        QList<VideoHistory> list = localList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Matched by episode name, not by vurlId as in addOrUpdateHistory. The dereference
            // relies on the loop below skipping records without a video id.
            if (list[i].vodId() != *r.vodId || list[i].vurlName != r.episode) continue;
            VideoHistory updated = list[i];
            // A record without nowtime sets the position to 0, while one whose nowtime is not a
            // number leaves the local position as it was.
            if (const auto p = positionOf(r, true)) updated.playPosition = *p;
            updated.lastWatchTime = now;
            list.removeAt(i);
            list.prepend(updated);
            HistoryStore::to().setHistory(std::move(list));
            return true;
        }
        return false;
    };
    for (const History& r : remote) {
        if (!r.vodId || !r.episode) continue;
        const QString now = VideoHistory::nowText();
        // Re-read each time: a progress save may have changed the list while we waited.
        if (updateLocal(r, now)) continue;
        QList<VideoHistory> list;
        try {
            QCoro::Task<ApiResult> fetchingInfo = m_remote.vodInfo(*r.vodId); // named: see syncFromRemote
            const ApiResult info = co_await std::move(fetchingInfo);
            if (gone()) co_return;
            // A refused request gives up this record only; the loop goes on with the next.
            if (!info.ok()) continue;
            QCoro::Task<ApiResult> fetchingList = m_remote.playList(*r.vodId);
            const ApiResult playList = co_await std::move(fetchingList);
            if (gone()) co_return;
            if (!playList.ok()) continue;
            const VideoInfo videoInfo = VideoInfo::fromJson(info.dataJson());
            const VideoPlayList episodes = VideoPlayList::fromJson(playList.dataJson());
            // Points into `episodes`, so it is valid only inside this try block and while that
            // list is unchanged.
            const VideoPlayUrls* episode = nullptr;
            for (const VideoPlayUrls& u : episodes.urls)
                if (u.name == r.episode) {
                    episode = &u;
                    break;
                }
            if (!episode) continue;
            // Looked up again: a progress save or another merge may have added it meanwhile.
            if (updateLocal(r, now)) continue;
            list = localList();
            // The vurlId comes from the play list, found by the episode's name. The position may
            // be none here.
            list.prepend({videoInfo.vodInfo, episode->vurlId, r.episode, now, positionOf(r, false), now});
            HistoryStore::to().setHistory(std::move(list));
        } catch (const std::exception& e) {
            qDebug().noquote() << "[ERROR] Failed to sync remote history " + *r.vodId + ": " + QString::fromUtf8(e.what());
        }
    }
    // A request that threw went past the checks in the loop, so the question is asked once more
    // before the store is used.
    if (gone()) co_return;
    QList<VideoHistory> list = localList();
    // Inserts in the loop do not trim, so the list can be several records over. The cut keeps the
    // front: with kLimit + 3 records the last three go.
    if (list.size() > HistoryStore::kLimit) {
        list.resize(HistoryStore::kLimit);
        HistoryStore::to().setHistory(std::move(list));
    }
    co_await HistoryStore::to().saveHistory();
}

// The two ids serve different sides: `vodId` selects the local records, `id` names the record for
// the service.
QCoro::Task<> HistoryService::deleteHistory(QString id, QString vodId) {
    const QPointer<HistoryService> self(this);
    if (HistoryStore::isRegistered()) {
        QList<VideoHistory> list = localList();
        list.removeIf([&](const VideoHistory& h) { return h.vodId() == vodId; });
        HistoryStore::to().setHistory(std::move(list));
        co_await HistoryStore::to().saveHistory();
        if (!self) co_return;
    }
    const ApiResult result = co_await m_remote.remove(id);
    // The local records are already gone and saved by now; a refusal does not bring them back.
    if (!result.ok()) throw HistoryError(result.msg.toStdString());
}

// Empties the local store only and sends no request.
QCoro::Task<> HistoryService::clearHistory() {
    if (HistoryStore::isRegistered()) co_await HistoryStore::to().clear();
}

} // namespace velmoro
