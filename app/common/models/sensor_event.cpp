/*
 * Converts queued events to and from JSON, singly and as a whole stored queue. A single event is
 * whole or nothing: a DecodeError from any field becomes an empty optional. The queue functions
 * build on that and apply the same retry limit when writing and when reading.
 */
#include "sensor_event.h"

#include "common/models/record_table.h"

#include <QHash>
#include <QJsonDocument>

#include <stdexcept>

namespace velmoro {
namespace {
using namespace vodjson;

// A count: missing or null is 0, so is a number that is no int; any other value fails the event.
struct RetryCount : Strict {
    // This overload hides the read functions of Strict, while write is still inherited from it. A
    // fraction such as 2.5 reads as 0, because toInt falls back to its default.
    static void read(const QJsonObject& o, const char* k, int& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (absent(v)) out = 0;
        else if (v.isDouble()) out = v.toInt();
        else fail(k, "a number");
    }
};

constexpr auto kSensorEvent = VELMORO_TABLE(SensorEvent,
    VELMORO_FIELD(event, "event", required),
    VELMORO_FIELD(properties, "properties", required),
    VELMORO_FIELD(retryCount, "retryCount", RetryCount{}));
} // namespace

std::optional<SensorEvent> SensorEvent::fromJson(const QJsonObject& json) { return kSensorEvent.readOrNone(json); }

// Only the printing half of the macros fits here, since fromJson returns an optional and is
// defined by hand above.
VELMORO_RECORD_PRINTED_FROM_TABLE(SensorEvent, kSensorEvent)

SensorEvent SensorEvent::copyWith(std::optional<QString> e, std::optional<QJsonObject> p, std::optional<int> r) const {
    // An empty argument means "keep the current value".
    return {e.value_or(event), p.value_or(properties), r.value_or(retryCount)};
}

// An event with retryCount 2 is stored and one with 3 is left out, so reaching the limit drops it
// from the queue.
QByteArray SensorEvent::encodeQueue(const QList<SensorEvent>& events) {
    QJsonArray array;
    for (const SensorEvent& e : events)
        if (e.retryCount < kMaxStoredRetry) array.append(e.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<SensorEvent> SensorEvent::decodeQueue(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Text that does not parse gives a null document and ends up here too, with the parser's
    // message; valid JSON such as {} gets the fixed text instead.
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
