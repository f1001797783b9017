#pragma once

#include "common/apis/api_result.h"
#include "common/models/history.h"
#include "common/stores/session_ticket.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <coroutine>
#include <deque>
#include <functional>
#include <stdexcept>

namespace velmoro {

// A refusal of the service, carrying its message.
class HistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Watch history: the local per-episode progress (HistoryStore) and the viewer's history on the service.
class HistoryService : public QObject, public Registered<HistoryService> {
    Q_OBJECT
public:
    // The requests, replaceable by tests.
    struct Remote {
        std::function<QCoro::Task<ApiResult>(int limit)> index;
        std::function<QCoro::Task<ApiResult>(QJsonObject entry)> add;
        std::function<QCoro::Task<ApiResult>(QString id)> remove;
        std::function<QCoro::Task<ApiResult>(QString vodId)> vodInfo;
        std::function<QCoro::Task<ApiResult>(QString vodId)> playList;
    };

    explicit HistoryService(QObject* parent = nullptr);
    ~HistoryService() override;
    QCoro::Task<> init() { co_return; }
    void setRemote(Remote remote) { m_remote = std::move(remote); }

    // Local first (persisted), then remote; throws HistoryError when the service refuses.
    QCoro::Task<> addOrUpdateHistory(qint64 totalSeconds, qint64 positionSeconds, VodInfo vodInfo, QString playUrl,
                                     qint64 vurlId, QString episodeName);
    std::optional<VideoHistory> getEpisodeHistory(const QString& vodId, qint64 vurlId) const;
    // Never fail: empty on any failure.
    QCoro::Task<QList<History>> fetchHistory();
    // One sync at a time: a sync asked while one runs waits for it, then runs on the local
    // history it left. Answers of a session that ended meanwhile are dropped.
    QCoro::Task<QList<History>> syncFromRemote(int limit);
    // `ticket`: the session the records were asked under (by default the one now).
    QCoro::Task<> mergeRemoteToLocal(QList<History> remote, SessionTicket ticket = SessionTicket());
    // Local removal of every episode of the video, then remote; throws HistoryError when refused.
    QCoro::Task<> deleteHistory(QString id, QString vodId);
    QCoro::Task<> clearHistory();

private:
    // Suspends a sync until the running one ends.
    struct WaitTurn {
        HistoryService* service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { service->m_syncWaiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    void endSyncTurn();

    Remote m_remote;
    bool m_syncRunning = false;
    std::deque<std::coroutine_handle<>> m_syncWaiting;
};

} // namespace velmoro
