/*
 * Reads and writes the location and configuration records with a strict reader that never fails
 * over a wrong type. Each table names the JSON keys of one record and uses Typed for its members.
 * A value of another type than its member's becomes none, so one odd value leaves the other
 * members intact. SystemConfig holds a LuoUrl, which is read through that record's own fromJson.
 */
#include "location.h"

#include "common/models/record_table.h"

#include <QJsonValue>

namespace velmoro {
namespace {
using namespace vodjson;

// Each member of its own JSON type, anything else none; none is written as null.
struct Typed : Strict {
    // No conversion takes place: a "zip" sent as the number 12345 gives none, not "12345". These
    // overloads hide the read functions of Strict, while its other functions stay inherited.
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    static void read(const QJsonObject& o, const char* k, std::optional<double>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
    // A number that is not a whole int, such as 1.5, passes isDouble but makes toInt return its
    // default, so the member becomes 0 and not none.
    static void read(const QJsonObject& o, const char* k, std::optional<int>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
    }
    // Taken for member types without an overload above; such a type must offer a static fromJson.
    template <class T> static void read(const QJsonObject& o, const char* k, std::optional<T>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isObject() ? std::optional<T>(T::fromJson(v.toObject())) : std::nullopt;
    }
};

constexpr auto kLocation = VELMORO_TABLE_WITH(Location, Typed,
    VELMORO_FIELD(country, "country"),
    VELMORO_FIELD(countryCode, "countryCode"),
    VELMORO_FIELD(region, "region"),
    VELMORO_FIELD(regionName, "regionName"),
    VELMORO_FIELD(city, "city"),
    VELMORO_FIELD(zip, "zip"),
    VELMORO_FIELD(latitude, "lat"),
    VELMORO_FIELD(longitude, "lon"),
    VELMORO_FIELD(timezone, "timezone"),
    VELMORO_FIELD(isp, "isp"),
    VELMORO_FIELD(org, "org"),
    VELMORO_FIELD(asNumber, "as"),
    VELMORO_FIELD(ip, "query"));

constexpr auto kLuoUrl = VELMORO_TABLE_WITH(LuoUrl, Typed,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(webUrl, "web_url"),
    VELMORO_FIELD(delFlag, "del_flag"),
    VELMORO_FIELD(type, "type"),
    VELMORO_FIELD(addTime, "add_time"),
    VELMORO_FIELD(updateTime, "update_time"));

constexpr auto kSystemConfig = VELMORO_TABLE_WITH(SystemConfig, Typed,
    VELMORO_FIELD(webUrl, "web_url"),
    VELMORO_FIELD(iosUrl, "ios_url"),
    VELMORO_FIELD(isInternational, "is_international"),
    VELMORO_FIELD(luoUrl, "luo_url"));
} // namespace

VELMORO_RECORD_FROM_TABLE(Location, kLocation)
VELMORO_RECORD_FROM_TABLE(LuoUrl, kLuoUrl)
VELMORO_RECORD_FROM_TABLE(SystemConfig, kSystemConfig)

} // namespace velmoro
