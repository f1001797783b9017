#pragma once

#include "common/models/history.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velmoro {

// The local watch history, most recent first, at most 100 records; persisted under
// "video_history" as one JSON array.
class HistoryStore : public QObject, public Registered<HistoryStore> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY historyChanged)
public:
    static constexpr int kLimit = 100;

    explicit HistoryStore(QObject* parent = nullptr);

    const QList<VideoHistory>& history() const { return m_history; }
    int count() const { return static_cast<int>(m_history.size()); }
    void setHistory(QList<VideoHistory> list);

    void loadHistory();
    QCoro::Task<> saveHistory();
    QCoro::Task<> clear();

signals:
    void historyChanged();

private:
    QList<VideoHistory> m_history;
};

} // namespace velmoro
