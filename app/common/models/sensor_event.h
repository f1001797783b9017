#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmoro {

// One queued usage event.
struct SensorEvent {
    QString event;
    QJsonObject properties;
    int retryCount = 0;

    // `event` must be text and `properties` an object; a missing `retryCount` reads as 0.
    static std::optional<SensorEvent> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    SensorEvent copyWith(std::optional<QString> event = {}, std::optional<QJsonObject> properties = {},
                         std::optional<int> retryCount = {}) const;
    QString toString() const;
    bool operator==(const SensorEvent&) const = default;

    // The stored queue: only events with fewer than three retries are written and read back.
    static QByteArray encodeQueue(const QList<SensorEvent>& events);
    // Throws std::runtime_error when the text is no JSON array.
    static QList<SensorEvent> decodeQueue(const QByteArray& json);
    static constexpr int kMaxStoredRetry = 3;
};

size_t qHash(const SensorEvent& event, size_t seed = 0);

} // namespace velmoro
