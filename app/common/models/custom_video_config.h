#pragma once

#include "common/models/video.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmoro {

// The viewer's own opening and ending marks for every episode of one video. Both members are
// required: fromJson fails with DecodeError when either is missing.
struct CustomVideoConfig {
    QString vodId;
    SkipTag skipTag;

    CustomVideoConfig copyWith(std::optional<SkipTag> skipTag = {}) const;

    static CustomVideoConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CustomVideoConfig&) const = default;
};

VELMORO_RECORD_HASH(CustomVideoConfig)

} // namespace velmoro
