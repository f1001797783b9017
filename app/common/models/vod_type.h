#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmoro {

// A video type offered by the title request form ("/AppUserReport/vodType").
struct VodType {
    std::optional<int> tId;
    std::optional<int> tPid;
    std::optional<QString> tName; // the label
    std::optional<int> tSort;
    std::optional<QString> tEnname, tDes, tTitle, tUnion;

    static VodType fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VodType&) const = default;
};

} // namespace velmoro
