/*
 * Declares the location answer and the configuration records as plain values whose members are all
 * optional. None stands for a member that was missing or had another JSON type, so callers must
 * check before using one. Equality compares every member, and none differs from an empty text or a
 * zero.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmoro {

// The answer of the IP-geolocation service; every member optional.
struct Location {
    std::optional<QString> country, countryCode, region, regionName, city, zip;
    std::optional<double> latitude, longitude;
    std::optional<QString> timezone, isp, org, asNumber, ip;

    static Location fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Location&) const = default;
};

// The answer of "/Config/GetList".
struct LuoUrl {
    std::optional<int> id;
    std::optional<QString> webUrl;
    std::optional<int> delFlag, type, addTime;
    std::optional<QString> updateTime;

    static LuoUrl fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const LuoUrl&) const = default;
};

struct SystemConfig {
    std::optional<QString> webUrl, iosUrl;
    std::optional<int> isInternational;
    // Nested object with its own optional members; none when "luo_url" is no object.
    std::optional<LuoUrl> luoUrl;

    static SystemConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SystemConfig&) const = default;
};

} // namespace velmoro
