/*
 * Decodes a crash record strictly and writes it back: a member that is missing or of the wrong
 * type makes the whole result none instead of a half-filled event. It also offers a changed copy
 * and a hash.
 */
#include "crash_event.h"

#include "common/models/record_table.h"

#include <QHash>
#include <QJsonDocument>

namespace velmoro {
namespace {
using namespace vodjson;

// Milliseconds since the epoch, required; fractions are dropped, and a time past the range of
// 64 bits is no time.
struct EpochMillis {
    static void read(const QJsonObject& o, const char* k, qint64& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        // A time sent as text is refused, not converted.
        if (!v.isDouble()) fail(k, "a number");
        // Must come before the cast, which is undefined for a double beyond 64 bits. 12.9 is
        // stored as 12.
        if (!fitsInt64(v.toDouble())) fail(k, "a time");
        out = static_cast<qint64>(v.toDouble());
    }
    static QJsonValue write(qint64 v) { return QJsonValue(v); }
};

constexpr auto kCrashEvent = VELMORO_TABLE(CrashEvent,
    VELMORO_FIELD(errorMessage, "errorMessage", required),
    VELMORO_FIELD(errorStack, "errorStack", required),
    VELMORO_FIELD(timestamp, "timestamp", EpochMillis{}),
    VELMORO_FIELD(additionalData, "additionalData", required));
} // namespace

std::optional<CrashEvent> CrashEvent::fromJson(const QJsonObject& json) { return kCrashEvent.readOrNone(json); }

VELMORO_RECORD_PRINTED_FROM_TABLE(CrashEvent, kCrashEvent)

CrashEvent CrashEvent::copyWith(std::optional<QString> message, std::optional<QString> stack, std::optional<qint64> time,
                                std::optional<QJsonObject> data) const {
    // Values follow the order in which the struct declares its members. Passing an empty object
    // clears the data, while none keeps it.
    return {message.value_or(errorMessage), stack.value_or(errorStack), time.value_or(timestamp),
            data.value_or(additionalData)};
}

size_t qHash(const CrashEvent& event, size_t seed) {
    return qHashMulti(seed, event.errorMessage, event.errorStack, event.timestamp,
                      QJsonDocument(event.additionalData).toJson(QJsonDocument::Compact));
}

} // namespace velmoro
