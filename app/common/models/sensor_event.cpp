#include "sensor_event.h"

#include <QHash>
#include <QJsonDocument>

#include <stdexcept>

namespace velmoro {

std::optional<SensorEvent> SensorEvent::fromJson(const QJsonObject& json) {
    const QJsonValue event = json.value(QStringLiteral("event"));
    const QJsonValue properties = json.value(QStringLiteral("properties"));
    const QJsonValue retry = json.value(QStringLiteral("retryCount"));
    if (!event.isString() || !properties.isObject()) return std::nullopt;
    if (!retry.isUndefined() && !retry.isNull() && !retry.isDouble()) return std::nullopt;
    return SensorEvent{event.toString(), properties.toObject(), retry.isDouble() ? retry.toInt() : 0};
}

QJsonObject SensorEvent::toJson() const {
    return {{QStringLiteral("event"), event},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("retryCount"), retryCount}};
}

SensorEvent SensorEvent::copyWith(std::optional<QString> e, std::optional<QJsonObject> p, std::optional<int> r) const {
    return {e.value_or(event), p.value_or(properties), r.value_or(retryCount)};
}

QString SensorEvent::toString() const {
    return QStringLiteral("SensorEvent(event: %1, properties: %2, retryCount: %3)")
        .arg(event, QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact)),
             QString::number(retryCount));
}

QByteArray SensorEvent::encodeQueue(const QList<SensorEvent>& events) {
    QJsonArray array;
    for (const SensorEvent& e : events)
        if (e.retryCount < kMaxStoredRetry) array.append(e.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<SensorEvent> SensorEvent::decodeQueue(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isArray())
        throw std::runtime_error(error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                                         : std::string("not a JSON array"));
    QList<SensorEvent> events;
    for (const QJsonValue& v : doc.array()) {
        // A broken element is skipped; the rest of the queue still counts.
        const std::optional<SensorEvent> e = v.isObject() ? fromJson(v.toObject()) : std::nullopt;
        if (e && e->retryCount < kMaxStoredRetry) events.append(*e);
    }
    return events;
}

size_t qHash(const SensorEvent& event, size_t seed) {
    return qHashMulti(seed, event.event, QJsonDocument(event.properties).toJson(QJsonDocument::Compact),
                      event.retryCount);
}

} // namespace velmoro
