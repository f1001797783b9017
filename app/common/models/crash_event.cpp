#include "crash_event.h"

#include "common/models/vod_json.h"

#include <QHash>
#include <QJsonDocument>

namespace velmoro {

std::optional<CrashEvent> CrashEvent::fromJson(const QJsonObject& json) {
    const QJsonValue message = json.value(QStringLiteral("errorMessage"));
    const QJsonValue stack = json.value(QStringLiteral("errorStack"));
    const QJsonValue time = json.value(QStringLiteral("timestamp"));
    const QJsonValue data = json.value(QStringLiteral("additionalData"));
    if (!message.isString() || !stack.isString() || !time.isDouble() || !data.isObject()) return std::nullopt;
    // A time past the range of milliseconds since the epoch is no time.
    if (!vodjson::fitsInt64(time.toDouble())) return std::nullopt;
    return CrashEvent{message.toString(), stack.toString(), static_cast<qint64>(time.toDouble()), data.toObject()};
}

QJsonObject CrashEvent::toJson() const {
    return {{QStringLiteral("errorMessage"), errorMessage},
            {QStringLiteral("errorStack"), errorStack},
            {QStringLiteral("timestamp"), timestamp},
            {QStringLiteral("additionalData"), additionalData}};
}

CrashEvent CrashEvent::copyWith(std::optional<QString> message, std::optional<QString> stack, std::optional<qint64> time,
                                std::optional<QJsonObject> data) const {
    return {message.value_or(errorMessage), stack.value_or(errorStack), time.value_or(timestamp),
            data.value_or(additionalData)};
}

QString CrashEvent::toString() const {
    return QStringLiteral("CrashEvent(errorMessage: %1, errorStack: %2, timestamp: %3, additionalData: %4)")
        .arg(errorMessage, errorStack, QString::number(timestamp),
             QString::fromUtf8(QJsonDocument(additionalData).toJson(QJsonDocument::Compact)));
}

size_t qHash(const CrashEvent& event, size_t seed) {
    return qHashMulti(seed, event.errorMessage, event.errorStack, event.timestamp,
                      QJsonDocument(event.additionalData).toJson(QJsonDocument::Compact));
}

} // namespace velmoro
