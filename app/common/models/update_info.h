#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro {

// The platform keys of the version answer. This desktop reads "linux" when the answer has it
// and the "mac" entry otherwise.
enum class UpdateInfoType { mac, windows, linux_ };
QString updateInfoTypeKey(UpdateInfoType type);

// One platform's offer from "/VersionInfo/newIndex". Every key is required.
struct UpdateInfo {
    QString contents;     // release notes
    QString versionName;  // dotted, compared with the application's version
    int version = 0;
    QString size;
    QUrl downloadUrl;
    bool force = false;   // mandatory

    static UpdateInfo fromJson(const QJsonObject& json); // throws DecodeError
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const UpdateInfo&) const = default;
};
size_t qHash(const UpdateInfo& info, size_t seed = 0);

// The answer's data: platform key to offer. Entries that do not decode are left out.
struct UpdateInfoResponse {
    QMap<QString, UpdateInfo> entries;

    static UpdateInfoResponse fromJson(const QJsonObject& json);
    std::optional<UpdateInfo> entry(UpdateInfoType type) const;
    // The mac entry, as the answer names it.
    std::optional<UpdateInfo> updateInfo() const { return entry(UpdateInfoType::mac); }
    // What this desktop installs: its own entry, else the mac one.
    std::optional<UpdateInfo> forThisPlatform() const;
};

} // namespace velmoro
