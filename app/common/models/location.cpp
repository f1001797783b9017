#include "location.h"

#include <QJsonValue>

namespace velmoro {
namespace {
std::optional<QString> text(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
std::optional<double> number(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
std::optional<int> integer(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
}
template <class T> QJsonValue value(const std::optional<T>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
template <class T> QString show(const std::optional<T>& v) {
    if (!v) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) return *v;
    else return QString::number(*v);
}
} // namespace

Location Location::fromJson(const QJsonObject& j) {
    return {text(j, "country"), text(j, "countryCode"), text(j, "region"), text(j, "regionName"), text(j, "city"),
            text(j, "zip"),     number(j, "lat"),       number(j, "lon"),  text(j, "timezone"),   text(j, "isp"),
            text(j, "org"),     text(j, "as"),          text(j, "query")};
}

QJsonObject Location::toJson() const {
    return {{"country", value(country)},   {"countryCode", value(countryCode)}, {"region", value(region)},
            {"regionName", value(regionName)}, {"city", value(city)},       {"zip", value(zip)},
            {"lat", value(latitude)},      {"lon", value(longitude)},       {"timezone", value(timezone)},
            {"isp", value(isp)},           {"org", value(org)},             {"as", value(asNumber)},
            {"query", value(ip)}};
}

QString Location::toString() const {
    return QStringLiteral("Location(country: %1, countryCode: %2, region: %3, regionName: %4, city: %5, zip: %6, "
                          "latitude: %7, longitude: %8, timezone: %9, isp: %10, org: %11, asNumber: %12, ip: %13)")
        .arg(show(country), show(countryCode), show(region), show(regionName), show(city), show(zip), show(latitude),
             show(longitude), show(timezone))
        .arg(show(isp), show(org), show(asNumber), show(ip));
}

LuoUrl LuoUrl::fromJson(const QJsonObject& j) {
    return {integer(j, "id"), text(j, "web_url"), integer(j, "del_flag"), integer(j, "type"), integer(j, "add_time"),
            text(j, "update_time")};
}

QJsonObject LuoUrl::toJson() const {
    return {{"id", value(id)},     {"web_url", value(webUrl)},     {"del_flag", value(delFlag)},
            {"type", value(type)}, {"add_time", value(addTime)}, {"update_time", value(updateTime)}};
}

SystemConfig SystemConfig::fromJson(const QJsonObject& j) {
    const QJsonValue luo = j.value(QStringLiteral("luo_url"));
    return {text(j, "web_url"), text(j, "ios_url"), integer(j, "is_international"),
            luo.isObject() ? std::optional<LuoUrl>(LuoUrl::fromJson(luo.toObject())) : std::nullopt};
}

QJsonObject SystemConfig::toJson() const {
    return {{"web_url", value(webUrl)},
            {"ios_url", value(iosUrl)},
            {"is_international", value(isInternational)},
            {"luo_url", luoUrl ? QJsonValue(luoUrl->toJson()) : QJsonValue()}};
}

} // namespace velmoro
