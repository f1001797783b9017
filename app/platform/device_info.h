#pragma once

#include <QString>

namespace velmoro {

// The computer the client runs on.
struct DeviceInfo {
    QString model;      // the machine's model name, "" when unknown
    QString osRelease;  // the operating system's release
    QString systemGuid; // appSpecificId of the machine's unique id, "" when unknown

    static DeviceInfo current();

    // The machine ID must not leave the machine (machine-id(5)): what the service sees is
    // derived from it as sd_id128_get_machine_app_specific() does it, HMAC-SHA256 keyed by the
    // machine ID over kAppId, cut to 128 bits and marked as a random UUID; 32 lowercase hex
    // digits, the form the raw ID had. Stable for one machine, unlinkable to its ID.
    static QString appSpecificId(const QByteArray& machineId);
    // Public and fixed: changing it gives every installation a new device account.
    static constexpr auto kAppId = "483b93a2463a4fa18962b6d2afb61e36";
};

// Name and version of the client as built.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version; // "1.0.0"

    static PackageInfo current();
};

} // namespace velmoro
