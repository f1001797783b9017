/*
 * Holds the viewer's marks in memory and moves them to and from storage as one whole list.
 * Look-ups go through indexOf, and changes through setList, which swaps the list and emits the
 * signal. putFirst and removeFor touch memory only, so a caller that wants the change to last must
 * run saveConfigList afterwards. A write or removal that fails is logged and leaves the list in
 * memory as it is.
 */
#include "common/stores/custom_video_config_store.h"

#include "common/services/storage_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCustomVideoConfig, "CustomVideoConfigStore")

void warn(const char* failure, const char* error) {
    qCWarning(lcCustomVideoConfig).noquote() << QString::fromUtf8(failure) + QString::fromUtf8(error);
}
} // namespace

CustomVideoConfigStore::CustomVideoConfigStore(QObject* parent)
    : QObject(parent) {}

qsizetype CustomVideoConfigStore::indexOf(const QString& vodId) const {
    // A linear search that returns the first match, or -1. The list is ordered by last change, not
    // by vodId.
    for (qsizetype i = 0; i < m_list.size(); ++i)
        if (m_list[i].vodId == vodId) return i;
    return -1;
}

SkipTag CustomVideoConfigStore::skipTagFor(const QString& vodId) const {
    const qsizetype i = indexOf(vodId);
    return i < 0 ? SkipTag{} : m_list[i].skipTag;
}

bool CustomVideoConfigStore::hasCustomMarks(const QString& vodId) const {
    // A missing record yields zero marks, so it gives the same answer as a record with both marks
    // at zero.
    const SkipTag tag = skipTagFor(vodId);
    return tag.opening != 0 || tag.ending != 0;
}

void CustomVideoConfigStore::setList(QList<CustomVideoConfig> list) {
    m_list = std::move(list);
    // Emitted on every call, even when the new list equals the old one.
    emit configListChanged();
}

void CustomVideoConfigStore::putFirst(const CustomVideoConfig& config) {
    QList<CustomVideoConfig> list = m_list;
    const qsizetype i = indexOf(config.vodId);
    // Removing the old record first keeps one per video. With 100 records, changing a known video
    // goes to 99 and back to 100 and drops nothing; a new video makes 101, and the resize cuts the
    // last, least recently changed one.
    if (i >= 0) list.removeAt(i);
    list.prepend(config);
    if (list.size() > kLimit) list.resize(kLimit);
    setList(std::move(list));
}

bool CustomVideoConfigStore::removeFor(const QString& vodId) {
    const qsizetype i = indexOf(vodId);
    if (i < 0) return false;
    QList<CustomVideoConfig> list = m_list;
    list.removeAt(i);
    setList(std::move(list));
    return true;
}

void CustomVideoConfigStore::loadConfigList() {
    // Without storage or a stored value, the list stays as it is and no signal is sent.
    if (!StorageService::isRegistered()) return;
    const QString text = StorageService::to().getString(QLatin1String(StorageKeys::customVideoConfig));
    if (text.isEmpty()) return;
    // All or nothing: a value we cannot read is not worth keeping a part of.
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Covers both failures: text that does not parse gives a null document, which is no array
        // either, while valid JSON of another shape has no parse error and gets the fixed message.
        if (!doc.isArray())
            throw DecodeError(error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                                      : std::string("not a JSON array"));
        setList(vodjson::listOf<CustomVideoConfig>(doc.array(), StorageKeys::customVideoConfig));
    } catch (const std::exception& e) {
        // Only memory is emptied. The stored text stays until the next save or clear.
        setList({});
        warn("加载自定义视频配置失败: ", e.what());
    }
}

QCoro::Task<> CustomVideoConfigStore::saveConfigList() {
    if (!StorageService::isRegistered()) co_return;
    // Turned into text before the first wait, so changes made while the write runs are not part of
    // it and need a save of their own.
    const QString text =
        QString::fromUtf8(QJsonDocument(vodjson::putList(m_list)).toJson(QJsonDocument::Compact));
    try {
        QCoro::Task<bool> writing =
            StorageService::to().setString(QLatin1String(StorageKeys::customVideoConfig), text);
        if (!co_await std::move(writing)) warn("保存自定义视频配置失败: ", "write failed");
    } catch (const std::exception& e) {
        warn("保存自定义视频配置失败: ", e.what());
    }
}

QCoro::Task<> CustomVideoConfigStore::clearConfig() {
    // Comes before the storage check, so the list is empty even when there is no storage or the
    // removal fails.
    setList({});
    if (!StorageService::isRegistered()) co_return;
    try {
        QCoro::Task<bool> removing =
            StorageService::to().remove(QLatin1String(StorageKeys::customVideoConfig));
        if (!co_await std::move(removing)) warn("清除自定义视频配置失败: ", "remove failed");
    } catch (const std::exception& e) {
        warn("清除自定义视频配置失败: ", e.what());
    }
}

} // namespace velmoro
