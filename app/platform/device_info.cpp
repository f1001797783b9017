#include "device_info.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QFile>
#include <QSysInfo>

namespace velmoro {
namespace {
QString readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}
} // namespace

DeviceInfo DeviceInfo::current() {
    DeviceInfo info;
    // The firmware's product name is the closest thing a PC has to a model identifier.
    info.model = readFirstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (info.model.isEmpty()) info.model = readFirstLine(QStringLiteral("/sys/firmware/devicetree/base/model"));
    info.osRelease = QSysInfo::productVersion();
    if (info.osRelease == QLatin1String("unknown")) info.osRelease.clear();
    info.systemGuid = appSpecificId(QSysInfo::machineUniqueId());
    return info;
}

QString DeviceInfo::appSpecificId(const QByteArray& machineId) {
    if (machineId.isEmpty()) return {};
    // systemd keys by the ID's 16 bytes; an ID in another form (a platform's UUID text with
    // dashes) is keyed by the bytes its hex digits give, or by the text itself.
    QByteArray key = QByteArray::fromHex(QByteArray(machineId).replace('-', ""));
    if (key.size() != 16) key = machineId;
    QByteArray id = QMessageAuthenticationCode::hash(QByteArray::fromHex(kAppId), key, QCryptographicHash::Sha256)
                        .left(16);
    id[6] = static_cast<char>((id[6] & 0x0F) | 0x40); // version 4
    id[8] = static_cast<char>((id[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QString::fromLatin1(id.toHex());
}

PackageInfo PackageInfo::current() {
    PackageInfo info;
    info.appName = QString::fromLatin1(build::kAppName);
    info.packageName = QCoreApplication::organizationName().isEmpty()
                           ? info.appName
                           : QCoreApplication::organizationName() + QLatin1Char('.') + info.appName;
    info.version = QString::fromLatin1(build::kAppVersion);
    return info;
}

} // namespace velmoro
