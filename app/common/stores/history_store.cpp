/*
 * Keeps the watch history in memory and mirrors it to storage as compact JSON text. Loading parses
 * the stored text and hands the result to setHistory, which replaces the whole list and notifies.
 * Saving is a separate step, so a caller that changes the list must also await saveHistory for the
 * change to survive a restart.
 */
#include "common/stores/history_store.h"

#include "common/services/storage_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcHistoryStore, "HistoryStore")
}

HistoryStore::HistoryStore(QObject* parent) : QObject(parent) {}

void HistoryStore::setHistory(QList<VideoHistory> list) {
    m_history = std::move(list);
    emit historyChanged();
}

// Empty stored text leaves the current list alone and emits nothing, while text that is not a JSON
// array empties the list.
void HistoryStore::loadHistory() {
    if (!StorageService::isRegistered()) return;
    const QString text = StorageService::to().getString(QLatin1String(StorageKeys::videoHistory));
    if (text.isEmpty()) return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) {
        setHistory({});
        qCDebug(lcHistoryStore) << "加载历史记录失败: " << "not a JSON array";
        return;
    }
    // One unreadable record costs that record, not the viewer's whole history.
    QList<VideoHistory> list;
    for (const QJsonValue& entry : doc.array()) {
        try {
            if (!entry.isObject()) throw DecodeError("video_history: not an object");
            list.append(VideoHistory::fromJson(entry.toObject()));
        } catch (const std::exception& e) {
            qCDebug(lcHistoryStore) << "加载历史记录失败: " << e.what();
        }
    }
    setHistory(std::move(list));
}

QCoro::Task<> HistoryStore::saveHistory() {
    if (!StorageService::isRegistered()) co_return;
    const QByteArray text = QJsonDocument(vodjson::putList(m_history)).toJson(QJsonDocument::Compact);
    if (!co_await StorageService::to().setString(QLatin1String(StorageKeys::videoHistory), QString::fromUtf8(text)))
        qCDebug(lcHistoryStore) << "保存历史记录失败: " << "write failed";
}

QCoro::Task<> HistoryStore::clear() {
    setHistory({});
    // Overwrites the stored records with the emptied list; the key itself stays.
    co_await saveHistory();
}

} // namespace velmoro
