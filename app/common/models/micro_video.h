#pragma once

#include "common/models/channel.h" // MicroChannel, the short-drama sub-channel

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmoro {

// One short clip of a short-drama channel ("/Micro/GetList").
struct MicroVideo {
    QString vodId;
    std::optional<QString> name;
    std::optional<QString> info;
    std::optional<QString> vodContinue;
    std::optional<QString> vodTotal;
    std::optional<QString> previewUrl;     // the picture
    std::optional<QString> previewPlayUrl; // what the engine opens

    // Strict; DecodeError without a text "vod_id".
    static MicroVideo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    MicroVideo copyWith(std::optional<QString> name = {}, std::optional<QString> previewPlayUrl = {}) const;
    bool operator==(const MicroVideo&) const = default;
};

// A page of clips. The total counts the channel's clips.
struct MicroVideoPagination {
    std::optional<QString> page;
    std::optional<QString> pageSize;
    QString totalMicroVodVurl = QStringLiteral("0");
    QList<MicroVideo> list;

    static MicroVideoPagination fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    MicroVideoPagination copyWith(std::optional<QList<MicroVideo>> list = {}) const;
    bool operator==(const MicroVideoPagination&) const = default;
};

size_t qHash(const MicroVideo& video, size_t seed = 0);
size_t qHash(const MicroVideoPagination& page, size_t seed = 0);

} // namespace velmoro
