#pragma once

#include <QString>

namespace velmoro {

// The computer the client runs on.
struct DeviceInfo {
    QString model;      // the machine's model name, "" when unknown
    QString osRelease;  // the operating system's release
    QString systemGuid; // QSysInfo::machineUniqueId, "" when unknown

    static DeviceInfo current();
};

// Name and version of the client as built.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version; // "1.0.0"

    static PackageInfo current();
};

} // namespace velmoro
